/*
 * Drives a LightListBuffer from a LightManager on the recording back end and checks the bytes it
 * writes: a per-frame header of light counts, 48-byte light records, and 8-byte shadow index
 * entries filled through a ShadowInfoProvider. Init creates the three buffers and publishes them
 * under one shared-map key. Each manager update then splits the kind-1 (directional) lights into
 * unshadowed and shadowed ones, writes the unshadowed records first, and asks the provider for the
 * shadowed entries. Record and index capacities cap both lists, and lights left out produce a
 * one-time warning.
 */
#include "LightListBuffer.h"

#include "EngineTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

using enginetest::EngineTest;

// Gives the first shadowed light four shadow maps, every other one none, like the shadow routine.
struct FakeShadowProvider : ShadowInfoProvider
{
    // Expects requests only for kind 1. It copies that kind's lights so tests can check which ones
    // were passed, then gives entry 0 four shadow maps and every other entry none.
    void fillShadowInfo(const ShadowInfoRequest& request) override
    {
        ++calls;
        EXPECT_EQ(request.counts[0], 0u);
        EXPECT_EQ(request.counts[2], 0u);
        lights.assign(request.lights[1], request.lights[1] + request.counts[1]);
        for (uint64_t i = 0; i < request.counts[1]; ++i)
            request.entries[1][i] = ShadowInfo{0, i == 0 ? 4u : 0u};
    }
    int calls = 0;
    std::vector<Light*> lights;
};

class LightListBufferTest : public EngineTest
{
  protected:
    LightManager manager;
    FakeShadowProvider provider;
    SharedDataMap shared;
    LightListBuffer buffer{&manager, &provider, 16};

    void SetUp() override { buffer.init(&registry, &shared); }

    // The header is per frame, so the word is read from the current frame's slice. memcpy avoids
    // an unaligned uint32 read.
    uint32_t headerWord(size_t offset)
    {
        uint32_t value;
        std::memcpy(&value, gfxtest::sliceBytes(buffer.headerBuffer.buffer, backend.currentFrame()) + offset,
                    4);
        return value;
    }
    // Counts the updateBuffer calls in the back-end log that target this buffer, so a test can
    // tell whether an update wrote it at all.
    size_t updates(gfx::Buffer* target)
    {
        size_t n = 0;
        for (const gfxtest::LoggedCall& call : backend.calls())
            n += call.op == "updateBuffer" && call.handle == target;
        return n;
    }
    // Records are 12 floats (48 bytes) each. This reads from the buffer's backing bytes, not from
    // a frame slice.
    const float* record(size_t index)
    {
        return reinterpret_cast<const float*>(buffer.recordBuffer.buffer->bytes.data()) + 12 * index;
    }
};

TEST_F(LightListBufferTest, InitMakesThreeBuffersAndPublishesThem)
{
    // 256 records of 48 bytes each. The header takes 64 bytes and the index buffer 16, which is
    // room for two 8-byte shadow entries.
    EXPECT_EQ(buffer.recordCapacity, 256u);
    EXPECT_EQ(buffer.headerBuffer.size, 64u);
    EXPECT_EQ(buffer.recordBuffer.size, 256u * 48u);
    EXPECT_EQ(buffer.indexBuffer.size, 16u);
    EXPECT_EQ(buffer.headerBuffer.buffer->usage, 140u) << "per frame, uniform and storage";
    EXPECT_EQ(buffer.recordBuffer.buffer->usage, 13u) << "uniform, storage (the lit shaders read it) and transfer";
    EXPECT_EQ(buffer.indexBuffer.buffer->usage, 9u);
    ASSERT_EQ(shared.count("SinkSharedCommonLightData"), 1u);
    auto* published = static_cast<CommonLightData*>(shared["SinkSharedCommonLightData"]);
    EXPECT_EQ(published->header, &buffer.headerBuffer);
    EXPECT_EQ(published->lights, &buffer.recordBuffer);
    EXPECT_EQ(published->shadowInfo, &buffer.indexBuffer);
    EXPECT_EQ(published->uniformRecords, 1u);
}

TEST_F(LightListBufferTest, NoLightsWriteZeroCountsAndOneZeroRecord)
{
    // Fills two records' worth of bytes with 0xff so the test can see exactly how far the update
    // writes.
    std::memset(buffer.recordBuffer.buffer->bytes.data(), 0xff, 96);
    manager.update();
    EXPECT_EQ(headerWord(8), 0u);
    EXPECT_EQ(headerWord(24), 0u);
    EXPECT_EQ(updates(buffer.recordBuffer.buffer), 1u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(record(0)[i], 0.0f);
    EXPECT_EQ(buffer.recordBuffer.buffer->bytes[48], 0xffu); // nothing written past one record
    EXPECT_EQ(updates(buffer.indexBuffer.buffer), 0u);
    // With no shadowed lights the index buffer is left alone and the provider is never asked.
    EXPECT_EQ(provider.calls, 0);
}

TEST_F(LightListBufferTest, RecordsAndHeaderHoldTheExactBytes)
{
    Light* plain = manager.createLight(1, false);
    plain->setDirection(0, -1, 0);
    plain->setColor(1, 0.5f, 0.25f);
    plain->setIntensity(7.0f); // not applied
    Light* shadowed = manager.createLight(1, true);
    shadowed->setDirection(0.5f, 0, -2);
    shadowed->setColor(0, 1, 0);
    manager.createLight(0, false); // other kinds are ignored
    manager.update();

    // Header word 8 counts the unshadowed lights and word 24 the shadowed ones, each 1 here. Every
    // other header byte stays zero.
    uint8_t header[64] = {};
    header[8] = 1;
    header[24] = 1;
    EXPECT_EQ(
        std::memcmp(gfxtest::sliceBytes(buffer.headerBuffer.buffer, backend.currentFrame()), header, 64), 0);

    // The plain light comes first, then the shadowed one. Each record holds four zeros, then the
    // negated direction, then the color. So (0, -1, 0) becomes (-0, 1, -0) and (0.5, 0, -2)
    // becomes (-0.5, -0, 2), and the color is stored unscaled by the intensity.
    const float expected[24] = {0, 0, 0, 0, -0.0f, 1,     -0.0f, 0, 1, 0.5f, 0.25f, 0,
                                0, 0, 0, 0, -0.5f, -0.0f, 2,     0, 0, 1,    0,     0};
    EXPECT_EQ(std::memcmp(buffer.recordBuffer.buffer->bytes.data(), expected, sizeof expected), 0);
    // The sign bit shows the direction was negated; subtracting it from zero would have given +0.
    EXPECT_TRUE(std::signbit(record(0)[4]));

    EXPECT_EQ(provider.lights, (std::vector<Light*>{shadowed}));
    // The single entry holds the provider's ShadowInfo{0, 4} for the first shadowed light.
    const uint32_t index[2] = {0, 4};
    EXPECT_EQ(std::memcmp(buffer.indexBuffer.buffer->bytes.data(), index, 8), 0);
    EXPECT_EQ(updates(buffer.indexBuffer.buffer), 1u);
}

// A list made after its lights (the directional-light-only pipeline builds it after the scene has
// loaded) starts from them: the first frame uploads them, and the next change finds every light.
TEST_F(LightListBufferTest, ListMadeAfterItsLightsUploadsThemWithTheFirstFrame)
{
    Light* first = manager.createLight(1, false);
    first->setColor(1, 0, 0);
    manager.update();
    LightListBuffer late(&manager, &provider, 16);
    SharedDataMap lateShared;
    late.init(&registry, &lateShared);
    // The late list never saw the update that added the light, so its first updateFrame has to
    // pick it up. Float 8 of record 0 is the red channel.
    late.updateFrame();
    uint32_t count = 0;
    std::memcpy(&count, gfxtest::sliceBytes(late.headerBuffer.buffer, backend.currentFrame()) + 8, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(reinterpret_cast<const float*>(late.recordBuffer.buffer->bytes.data())[8], 1.0f);

    Light* second = manager.createLight(1, false); // a change: both lights, no gap for the first
    second->setColor(0, 1, 0);
    manager.update();
    std::memcpy(&count, gfxtest::sliceBytes(late.headerBuffer.buffer, backend.currentFrame()) + 8, 4);
    EXPECT_EQ(count, 2u);
}

TEST_F(LightListBufferTest, RemovalIsAppliedBeforeTheSplit)
{
    Light* first = manager.createLight(1, false);
    Light* second = manager.createLight(1, false);
    second->setColor(0.25f, 0.25f, 0.25f);
    manager.update();
    manager.removeLight(first);
    manager.update();
    // The removal and the split happen in the same update, so only second is listed and its color
    // lands in record 0.
    EXPECT_EQ(buffer.directionalLights, (std::vector<Light*>{second}));
    EXPECT_EQ(headerWord(8), 1u);
    EXPECT_FLOAT_EQ(record(0)[8], 0.25f);
}

TEST_F(LightListBufferTest, WithoutAProviderEachShadowedLightStillHasAZeroEntry)
{
    LightManager otherManager;
    // With no provider, the shadowed light still gets an entry with zero shadow maps, and that
    // entry is uploaded.
    LightListBuffer plain(&otherManager, nullptr, 0);
    SharedDataMap otherShared;
    plain.init(&registry, &otherShared);
    otherManager.createLight(1, true);
    otherManager.update();
    ASSERT_EQ(plain.indexList.size(), 1u);
    EXPECT_EQ(plain.indexList[0].shadowMapCount, 0u);
    EXPECT_EQ(updates(plain.indexBuffer.buffer), 1u);
}

TEST_F(LightListBufferTest, LightsPastTheCapacitiesAreLeftOutWithAWarning)
{
    // Three shadowed lights for two shadow entries, and more lights than records.
    for (int i = 0; i < 3; ++i)
        manager.createLight(1, true);
    // 259 lights for 256 records. The 256 plain ones fill the records, and the 3 shadowed ones get
    // neither records nor index entries.
    for (int i = 0; i < 256; ++i)
        manager.createLight(1, false);
    testing::internal::CaptureStdout();
    manager.update(); // a write past a buffer's end fails the test in the recording back end
    manager.update();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[WARNING] LightListBuffer: 3 directional lights exceed"), std::string::npos);
    // find and rfind meet only when the warning appears exactly once over both updates.
    EXPECT_EQ(output.find("[WARNING]"), output.rfind("[WARNING]")); // reported once, not every frame
    EXPECT_EQ(headerWord(8), 256u);
    EXPECT_EQ(headerWord(24), 0u);
    EXPECT_EQ(buffer.indexList.size(), 0u);

    // With room for records, the shadowed lights are cut to the two index entries.
    for (Light* light :
         std::vector<Light*>(manager.getActiveLights(1).begin() + 3, manager.getActiveLights(1).end()))
        manager.removeLight(light);
    // Removing every light after the first three leaves the three shadowed ones, which were
    // created first. Two fit the index buffer and the third is reported.
    testing::internal::CaptureStdout();
    manager.update();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("1 directional lights exceed"), std::string::npos);
    EXPECT_EQ(headerWord(24), 2u);
    EXPECT_EQ(buffer.indexList.size(), 2u);
}

} // namespace

#include "GLTestContext.h"
#include "opengl/GLQueue.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

using gltest::GLContextTest;

std::vector<uint8_t> readBuffer(const gfx::Buffer& buffer)
{
    std::vector<uint8_t> bytes(buffer.size);
    gl.BindBuffer(GL_COPY_READ_BUFFER, buffer.name);
    gl.GetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
    return bytes;
}

} // namespace

// On the driver: an upload lands at once; the frame's copy and both updates of one frame land at the
// frame end, in order (with no graph set too); a read-back queued in a frame reaches its destination
// at the start of the frame after next.
TEST_F(GLContextTest, StagedWritesAndReadBacksReachTheirBuffers)
{
    GLDevice& dev = device();
    gfx::Buffer* buffer = dev.createBuffer(gfx::BufferUsage::Uniform | gfx::BufferUsage::PerFrame, 16);
    gfx::MemoryBlock* block = dev.allocateMemory(1, &buffer, 0, nullptr);
    std::vector<uint8_t> uploaded(buffer->size);
    for (size_t i = 0; i < uploaded.size(); ++i)
        uploaded[i] = uint8_t(i + 1);
    dev.uploadBuffer(buffer, 0, uploaded.size(), uploaded.data());
    EXPECT_EQ(readBuffer(*buffer), uploaded);

    context.graphics->beginFrame();
    auto* frame = static_cast<uint8_t*>(dev.getFrameData(buffer));
    std::memset(frame, 0xAA, buffer->size);
    const uint8_t first[2] = {0x11, 0x12}, second[2] = {0x21, 0x22};
    dev.updateBuffer(buffer, 2, 2, first);
    dev.updateBuffer(buffer, 8, 2, second);
    uint8_t delivered[4] = {};
    dev.queueReadback({nullptr, buffer, nullptr, delivered, 4, 0});
    context.graphics->endFrame();
    std::vector<uint8_t> expected(buffer->size, 0xAA);
    expected[2] = 0x11;
    expected[3] = 0x12;
    expected[8] = 0x21;
    expected[9] = 0x22;
    EXPECT_EQ(readBuffer(*buffer), expected);

    context.graphics->beginFrame();
    context.graphics->endFrame();
    EXPECT_EQ(std::vector<uint8_t>(delivered, delivered + 4), std::vector<uint8_t>(4, 0));
    context.graphics->beginFrame();
    EXPECT_EQ(std::vector<uint8_t>(delivered, delivered + 4),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 4));
    context.graphics->endFrame();

    dev.freeMemory(block);
    dev.destroyBuffer(buffer);
}

// Samplers of every filter, wrap, compare and anisotropy setting are accepted by the driver.
TEST_F(GLContextTest, SamplersOfEveryModeAreAccepted)
{
    EXPECT_GT(device().capabilities().maxAnisotropy, 1.0f);
    for (uint32_t mode = 0; mode <= gfx::AddressMode::MirrorClampToEdge; ++mode)
        for (uint32_t mipmapMode = 0; mipmapMode <= gfx::MipmapMode::Linear; ++mipmapMode)
        {
            gfx::SamplerDesc desc{};
            desc.mipmapMode = mipmapMode;
            desc.minFilter = desc.magFilter = mode % 2;
            desc.addressModeU = desc.addressModeV = desc.addressModeW = mode;
            desc.maxLod = 8.0f;
            desc.mipLodBias = 0.5f;
            desc.anisotropyEnable = mode % 2 == 0;
            desc.maxAnisotropy = 16.0f;
            desc.compareEnable = mipmapMode == gfx::MipmapMode::Linear;
            desc.compareOp = mode + 3;
            device().destroySampler(device().createSampler(desc));
        }
}

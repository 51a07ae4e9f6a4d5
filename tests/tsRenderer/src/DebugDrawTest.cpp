// The debug draw: primitives as items of dynamic render objects in "DEBUGDRAW", their transforms,
// the item pools of 100 and the delayed release of their colour buffers.

#include "DebugDraw.h"

#include "DynamicRenderObject.h"
#include "EngineTestSupport.h"
#include "Material.h"
#include "RenderProxy.h"
#include "Renderer.h"
#include "Shader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

using enginetest::EngineTest;

class DebugDrawTest : public EngineTest
{
  protected:
    DebugDrawTest()
    {
        // The effect the package gives the primitives: the colour at set 2, binding 0.
        effect = registry.createEffect("simplePrimitiveUnlit");
        const gfx::DescriptorBinding empty[1] = {};
        const gfx::DescriptorBinding colour[] = {
            {gfx::DescriptorType::UniformBuffer, gfx::ShaderStage::Fragment, 1, 0, 0}};
        const gfx::DescriptorBinding* sets[] = {empty, empty, colour};
        const uint64_t counts[] = {0, 0, 1};
        effect->setDescriptorSetLayouts(3, counts, sets);
    }
    ~DebugDrawTest() override
    {
        renderer.shutdown();
        effect.reset();
        registry.collectDestroyed();
    }

    DebugDraw& draw() { return *renderer.getDebugDraw(); }
    DebugDrawPrimitive* add(float x)
    {
        const float position[3] = {x, 2.0f, 3.0f};
        const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        return draw().addPrimitive(position, 2.0f, colour, x < 0.0f);
    }

    ts::ResourceRef<ts::Effect> effect;
    Renderer renderer{backend.queue(), &registry};
};

TEST_F(DebugDrawTest, APrimitiveIsAColouredItemPlacedAtItsPositionAndScale)
{
    renderer.setupDebugDraw();
    DebugDrawPrimitive* solid = add(1.0f);
    DebugDrawPrimitive* wire = add(-1.0f);
    DynamicRenderObject* object = draw().getRenderObjects()[0];
    ASSERT_EQ(object->getActiveCount(), 2u);
    EXPECT_EQ(object->itemRecords[0].mesh, draw().getMesh(2)); // the sphere
    EXPECT_EQ(object->itemRecords[1].mesh, draw().getMesh(3)); // its lines
    EXPECT_EQ(draw().getMesh(3)->getTopology(), gfx::Topology::LineList);

    const ts::Material* material = object->itemRecords[0].wantedMaterials[0];
    EXPECT_EQ(material->renderSetId, ts::ResourceRegistry::getRenderSetId("DEBUGDRAW"));
    const gfx::DescriptorSet* set = material->getDescriptorSet(2);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->written.at(0).buffers, (std::vector<gfx::Buffer*>{solid->colorBuffer->getBuffer()}));
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    EXPECT_EQ(std::memcmp(solid->colorBuffer->getBuffer()->bytes.data(), colour, 16), 0);

    // The first update sends both transforms: translation x scale.
    draw().update();
    const float* world = object->transforms[0].m;
    EXPECT_EQ(world[0], 2.0f);
    EXPECT_EQ(world[10], 2.0f);
    EXPECT_EQ(world[12], 1.0f);
    EXPECT_EQ(world[13], 2.0f);
    EXPECT_FALSE(solid->dirty);

    // The stored position again changes nothing (the next update sends no transform); a new scale
    // is sent at the next update.
    object->transforms[0].m[15] = 7.0f; // a mark the next transform sent would overwrite
    const float same[3] = {1.0f, 2.0f, 3.0f};
    solid->setPosition(same);
    EXPECT_FALSE(solid->dirty);
    const float bigger[3] = {4.0f, 4.0f, 4.0f};
    wire->setScale(bigger);
    draw().update();
    EXPECT_EQ(object->transforms[0].m[15], 7.0f);
    EXPECT_EQ(object->transforms[1].m[5], 4.0f);
}

TEST_F(DebugDrawTest, ItemsComeFromPoolsOfAHundredAndGoBackToTheLowestPool)
{
    renderer.setupDebugDraw();
    std::vector<DebugDrawPrimitive*> placed;
    for (int i = 0; i < 101; ++i)
        placed.push_back(add(static_cast<float>(i)));
    ASSERT_EQ(draw().getRenderObjects().size(), 2u);
    EXPECT_EQ(placed[100]->objectIndex, 1u);
    EXPECT_EQ(draw().getCurrentObject(), 1u);

    draw().removePrimitive(placed[100]);
    draw().update();
    EXPECT_EQ(draw().getCurrentObject(), 0u);
    EXPECT_EQ(draw().getPrimitives().size(), 100u);
}

TEST_F(DebugDrawTest, ARemovedPrimitivesColourBufferIsFreedFiveUpdatesLater)
{
    renderer.setupDebugDraw();
    for (int frame = 0; frame < 10; ++frame)
        draw().update();
    ASSERT_EQ(draw().getFrameCounter(), 10u);
    DebugDrawPrimitive* primitive = add(1.0f);
    gfx::Buffer* colour = primitive->colorBuffer->getBuffer();
    draw().removePrimitive(primitive);
    for (uint64_t counter = 10; counter < 15; ++counter)
    {
        draw().update();
        EXPECT_TRUE(backend.isLive(colour)) << "after the update at counter " << counter;
    }
    draw().update(); // the one that runs with counter 15
    EXPECT_FALSE(backend.isLive(colour));
    EXPECT_EQ(draw().getPendingReleaseCount(), 0u);
}

// A package whose primitive effect samples a texture where the colour block goes: the effect is
// refused with one Error line and the primitives get materials without it (never drawn), instead of a
// buffer written into a texture binding.
TEST_F(DebugDrawTest, AnEffectWithoutTheColourBlockIsRefused)
{
    const gfx::DescriptorBinding empty[1] = {};
    const gfx::DescriptorBinding texture[] = {
        {gfx::DescriptorType::CombinedImageSampler, gfx::ShaderStage::Fragment, 1, 0, 0}};
    const gfx::DescriptorBinding* sets[] = {empty, empty, texture};
    const uint64_t counts[] = {0, 0, 1};
    effect->setDescriptorSetLayouts(3, counts, sets);
    testing::internal::CaptureStdout();
    renderer.setupDebugDraw();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[ERROR] The scene package's effect \"simplePrimitiveUnlit\" does not fit this render "
                       "pipeline (set 2 binding 0 is a sampled texture, the pipeline gives a uniform buffer): "
                       "what it draws is left out."),
              std::string::npos)
        << log;
    add(1.0f);
    const ts::Material* material = draw().getRenderObjects()[0]->itemRecords[0].wantedMaterials[0];
    EXPECT_EQ(material->getEffect(), nullptr);
    EXPECT_EQ(material->getDescriptorSet(2), nullptr);
}

TEST_F(DebugDrawTest, ADebugDrawNeverSetUpDoesNothingAndTouchesNoPool)
{
    const size_t buffers = backend.liveCount(gfxtest::ObjectKind::Buffer);
    DebugDraw unused;
    unused.update();
    EXPECT_EQ(unused.getFrameCounter(), 0u);
    EXPECT_FALSE(unused.isInitialised());
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Buffer), buffers);
}

TEST(DebugDrawMeshes, AMeshFitsOnlyWhenAllOfItLiesInsideTheBuffer)
{
    struct Case
    {
        uint64_t placed, count, elementSize;
        bool fits;
    };
    const Case cases[] = {
        {0, 1365, 12, true},        // 16380 bytes
        {0, 1366, 12, false},       // 16392 bytes
        {1000, 365, 12, true},      // ends at 16380
        {1000, 366, 12, false},     // ends at 16392
        {4096, 0, 4, true},         // nothing behind a full buffer
        {4096, 1, 4, false},
        {5000, 0, 4, false},        // placed already past the end
        {1, UINT64_MAX, 4, false},  // a count whose byte size wraps
        {0, UINT64_MAX / 4 + 1, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.placed << " + " << c.count << " x " << c.elementSize);
        EXPECT_EQ(DebugDraw::fitsBuffer(c.placed, c.count, c.elementSize, DebugDraw::MeshBufferSize), c.fits);
    }
}

TEST_F(DebugDrawTest, EveryMeshIsPlacedInsideTheSharedBuffers)
{
    renderer.setupDebugDraw();
    uint64_t indexEnd = 0, lastBaseVertex = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const ts::Mesh* mesh = draw().getMesh(i);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getFirstIndex(), indexEnd); // packed one after the other
        EXPECT_GE(mesh->getBaseVertex(), lastBaseVertex);
        indexEnd += mesh->getIndexCount();
        lastBaseVertex = mesh->getBaseVertex();
    }
    EXPECT_LE(indexEnd * 4, DebugDraw::MeshBufferSize);
    EXPECT_LT(lastBaseVertex * 12, DebugDraw::MeshBufferSize);
}

} // namespace

// The renderer's render common: the full-screen triangles and samplers it makes at init, and the
// pass operations every full-screen routine uses, on the recording back end.

#include "RenderCommon.h"

#include "Effect.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Shader.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The fixture builds a Renderer on the recording back end and runs init, which makes the
// RenderCommon under test. It also sets up a one-stage render graph that is installed on the
// queue, so that passes created in a test land in that graph.
class RenderCommonTest : public ::testing::Test
{
  protected:
    RenderCommonTest()
    {
        renderer.init();
        common = renderer.getRenderCommon();
        graph = gfx::createRenderGraph(backend.queue(), 1);
        gfx::setRenderGraph(backend.queue(), graph);
        stage = gfx::createStage(graph);
    }
    // The graph is taken off the queue before it is destroyed. The effect and shader references
    // are dropped before the renderer shuts down, and the registry then collects what was
    // destroyed.
    ~RenderCommonTest() override
    {
        gfx::setRenderGraph(backend.queue(), nullptr);
        gfx::destroyRenderGraph(backend.queue(), graph);
        effect.reset();
        shader.reset();
        renderer.shutdown();
        registry.collectDestroyed();
    }

    // A full-screen effect: image at set 0 binding 0, dynamic uniforms at binding 1.
    ts::Effect* makeEffect(const char* name)
    {
        // Binding 0 of set 0 is one sampled image and binding 1 is one dynamic uniform buffer.
        // This is the layout createPassPipeline binds.
        return makeEffect(name, {{{gfx::DescriptorType::CombinedImageSampler, gfx::ShaderStage::Fragment, 1, 0, 0},
                                  {gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::Fragment, 1, 1, 0}}});
    }

    // An effect of these sets, each a list of bindings.
    ts::Effect* makeEffect(const char* name, const std::vector<std::vector<gfx::DescriptorBinding>>& sets)
    {
        const uint32_t code[] = {0x07230203, 0x00010000};
        // One shader resource serves both the vertex and fragment stages.
        shader = registry.createShader(code, sizeof(code));
        effect = registry.createEffect(name);
        effect->setShader(gfx::ShaderStage::Vertex, shader.get(), nullptr);
        effect->setShader(gfx::ShaderStage::Fragment, shader.get(), nullptr);
        // The vertex layout is a three-float position followed by a two-float coordinate, matching
        // the full-screen triangle's five floats per vertex.
        const uint32_t layout[] = {gfx::PixelFormat::R32G32B32Float, gfx::PixelFormat::R32G32Float};
        effect->setVertexLayout(layout, 2);
        // records and counts are parallel arrays, one entry for each set, pointing into the
        // caller's vectors.
        std::vector<const gfx::DescriptorBinding*> records;
        std::vector<uint64_t> counts;
        for (const std::vector<gfx::DescriptorBinding>& set : sets)
        {
            records.push_back(set.data());
            counts.push_back(set.size());
        }
        effect->setDescriptorSetLayouts(sets.size(), counts.data(), records.data());
        return effect.get();
    }

    // Members are built in declaration order, so the back end exists before the registry and
    // renderer take its device and queue, and it is destroyed after them.
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    RenderCommon* common = nullptr;
    gfx::RenderGraph* graph = nullptr;
    gfx::Stage* stage = nullptr;
    ts::ResourceRef<ts::Shader> shader;
    ts::ResourceRef<ts::Effect> effect;
};

TEST_F(RenderCommonTest, InitMakesTheFullscreenTrianglesAndTheThreeSamplers)
{
    const ts::Mesh& full = *common->getFullscreenTriangle();
    // Each vertex is a position (x, y, z) followed by (u, v). The corners (-1,-1), (3,-1) and
    // (-1,3) form one triangle that covers the whole [-1,1] square, and the coordinates 0 to 2 map
    // the visible part to 0 to 1. The indices run in reverse order.
    const float interleaved[] = {-1, -1, 1, 0, 0, 3, -1, 1, 2, 0, -1, 3, 1, 0, 2};
    const uint32_t indices[] = {2, 1, 0};
    ASSERT_EQ(full.getVertexBuffer()->getBuffer()->bytes.size(), sizeof(interleaved));
    EXPECT_EQ(
        std::memcmp(full.getVertexBuffer()->getBuffer()->bytes.data(), interleaved, sizeof(interleaved)), 0);
    EXPECT_EQ(std::memcmp(full.getIndexBuffer()->getBuffer()->bytes.data(), indices, sizeof(indices)), 0);
    const ts::Mesh& positions = *common->getFullscreenTrianglePositions();
    // The positions-only mesh has the same three corners with no coordinates.
    const float corners[] = {-1, -1, 1, 3, -1, 1, -1, 3, 1};
    ASSERT_EQ(positions.getVertexBuffer()->getBuffer()->bytes.size(), sizeof(corners));
    EXPECT_EQ(std::memcmp(positions.getVertexBuffer()->getBuffer()->bytes.data(), corners, sizeof(corners)),
              0);
    EXPECT_EQ(positions.getIndexCount(), 3u);

    struct Case
    {
        const ts::Sampler* sampler;
        uint32_t filter;
        uint32_t address;
    };
    // The three samplers differ only in filter and address mode. All of them use nearest mip
    // selection with maxLod 0 and no anisotropy.
    for (const Case& c :
         {Case{common->getDefaultSampler(), gfx::Filter::Linear, gfx::AddressMode::ClampToEdge},
          Case{common->getPointClampSampler(), gfx::Filter::Nearest, gfx::AddressMode::ClampToEdge},
          Case{common->getPointMirrorSampler(), gfx::Filter::Nearest, gfx::AddressMode::MirroredRepeat}})
    {
        const gfx::SamplerDesc& desc = c.sampler->getSampler()->desc;
        EXPECT_EQ(desc.minFilter, c.filter);
        EXPECT_EQ(desc.magFilter, c.filter);
        EXPECT_EQ(desc.addressModeU, c.address);
        EXPECT_EQ(desc.addressModeW, c.address);
        EXPECT_EQ(desc.mipmapMode, gfx::MipmapMode::Nearest);
        EXPECT_FALSE(desc.anisotropyEnable);
        EXPECT_EQ(desc.maxLod, 0.0f);
    }

    // A second init logs a fatal error and keeps the RenderCommon it already made.
    testing::internal::CaptureStdout();
    renderer.init();
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("[FATAL ERROR] Renderer::init() called more than once"),
        std::string::npos);
    EXPECT_EQ(renderer.getRenderCommon(), common);
}

TEST_F(RenderCommonTest, PassesTakeTheirFormatsBlendingAndUniformBuffer)
{
    const uint32_t formats[] = {gfx::PixelFormat::R16G16B16A16Float, gfx::PixelFormat::R8G8B8A8Unorm,
                                gfx::PixelFormat::R8Unorm};
    // RoutinePassDesc is read here as stage, formats, format count, width, height, pool and
    // uniform size. createPass then takes the input count and an additive flag, and createPassEx
    // takes the input count, the attachment count and the blend states.
    ts::ResourcePool* shared = registry.createResourcePool();

    RoutinePass overwrite, additive, three, eachOwn, sharedUniforms;
    common->createPass(overwrite, RoutinePassDesc{stage, formats, 1, 40, 20, nullptr, 0}, 2, false);
    common->createPass(additive, RoutinePassDesc{stage, formats, 1, 40, 20, nullptr, 64}, 1, true);
    const BlendState blends[3] = {};
    common->createPassEx(three, RoutinePassDesc{stage, formats, 1, 40, 20, nullptr, 0}, 0, 3, blends);
    common->createPassEx(eachOwn, RoutinePassDesc{stage, formats, 3, 40, 20, nullptr, 0}, 0, 3, blends);
    common->createPass(sharedUniforms, RoutinePassDesc{stage, formats, 1, 40, 20, shared, 32}, 1, false);
    // The shared pool is allocated only after a pass has added its uniform buffer to it.
    shared->allocate();

    // Blending: off, or one plus one for colour and alpha; all channels written; no depth test.
    EXPECT_FALSE(overwrite.state.blendStates[0].blendEnable);
    const BlendState& added = additive.state.blendStates[0];
    EXPECT_TRUE(added.blendEnable);
    EXPECT_EQ(added.srcColorFactor, gfx::BlendFactor::One);
    EXPECT_EQ(added.dstColorFactor, gfx::BlendFactor::One);
    EXPECT_EQ(added.srcAlphaFactor, gfx::BlendFactor::One);
    EXPECT_EQ(added.dstAlphaFactor, gfx::BlendFactor::One);
    // 15 sets all four colour channels in the write mask.
    EXPECT_EQ(added.colorWriteMask, 15u);
    EXPECT_FALSE(additive.state.depthStencil.depthTestEnable);
    EXPECT_FALSE(additive.state.depthStencil.depthWriteEnable);
    EXPECT_EQ(additive.state.viewport.width, 40.0f);
    EXPECT_EQ(additive.state.scissor.height, 20u);

    // Inputs are fragment-read sampled images; one format serves every attachment unless each is given.
    ASSERT_EQ(overwrite.pass->inputs.size(), 2u);
    EXPECT_EQ(overwrite.pass->inputs[1].kind, gfx::SlotKind::SampledImage);
    EXPECT_EQ(overwrite.pass->inputs[1].stages, gfx::ShaderStage::Fragment);
    // three is given one format, which serves all three attachments. eachOwn is given three, one
    // for each attachment.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(three.pass->formats[i], formats[0]);
        EXPECT_EQ(eachOwn.pass->formats[i], formats[i]);
    }

    // Uniforms: none without a size; a per-frame uniform buffer in a pool of its own or in the one given.
    EXPECT_EQ(overwrite.uniformBuffer, nullptr);
    EXPECT_EQ(overwrite.ownPool, nullptr);
    ASSERT_NE(additive.uniformBuffer, nullptr);
    EXPECT_EQ(additive.uniformBuffer->usage, 132u);
    EXPECT_NE(additive.ownPool, nullptr);
    EXPECT_EQ(additive.uniformSize, 64u);
    EXPECT_EQ(sharedUniforms.ownPool, nullptr);

    // Destroying gives the own pool back and leaves a shared pool's buffer to its owner.
    gfx::Buffer* sharedBuffer = sharedUniforms.uniformBuffer;
    gfx::Buffer* ownBuffer = additive.uniformBuffer;
    // Destroying a pass frees a pool it owns, which takes its buffer with it. A buffer in a shared
    // pool stays live until the test releases that pool.
    for (RoutinePass* pass : {&overwrite, &additive, &three, &eachOwn, &sharedUniforms})
        common->destroyPass(*pass);
    EXPECT_FALSE(backend.isLive(ownBuffer));
    EXPECT_TRUE(backend.isLive(sharedBuffer));
    EXPECT_EQ(additive.pass, nullptr);
    shared->release();
    registry.destroyResourcePool(shared);
}

TEST_F(RenderCommonTest, APassPipelineBindsItsInputAndUniformsAndDrawsOneTriangle)
{
    makeEffect("fullscreenTest");
    const uint32_t format = gfx::PixelFormat::R8G8B8A8Unorm;
    // source only feeds pass's input, and missing is given an effect name that no package holds.
    RoutinePass source, pass, missing;
    common->createPass(source, RoutinePassDesc{stage, &format, 1, 8, 8, nullptr, 0}, 0, false);
    common->createPass(pass, RoutinePassDesc{stage, &format, 1, 8, 8, nullptr, 48}, 1, false);
    common->createPass(missing, RoutinePassDesc{stage, &format, 1, 8, 8, nullptr, 0}, 0, false);
    // Input 1 of pass reads source's output 0. The graph is compiled before pipelines are made,
    // since the descriptor set binds the input's image view.
    gfx::setInputAttachment(pass.pass, 1, gfx::getOutputAttachment(source.pass, 0));
    ASSERT_TRUE(gfx::compileRenderGraph(graph));

    common->createPassPipeline(pass, "fullscreenTest", common->getPointClampSampler());
    testing::internal::CaptureStdout();
    // An unknown effect logs one error and leaves missing with no pipeline.
    common->createPassPipeline(missing, "noSuchEffect", common->getDefaultSampler());
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "[ERROR] RenderCommon: no effect \"noSuchEffect\" in the loaded package"),
              std::string::npos);
    EXPECT_EQ(missing.pipeline, nullptr);

    ASSERT_NE(pass.pipeline, nullptr);
    EXPECT_EQ(pass.effect, effect.get());
    EXPECT_EQ(pass.pipeline->topology, gfx::Topology::TriangleList);
    EXPECT_EQ(pass.pipeline->vertexFormats, (std::vector<uint32_t>{52, 51}));
    EXPECT_FALSE(pass.pipeline->depthStencil.depthTestEnable);
    ASSERT_EQ(pass.pipeline->setLayouts.size(), 1u);
    // Binding 0 holds the input image with the sampler passed in. Binding 1 holds the pass's
    // uniform buffer with a range equal to its uniform size of 48, and needs one dynamic offset.
    const gfxtest::WrittenBinding& image = pass.descriptorSet->written.at(0);
    EXPECT_EQ(image.imageViews, (std::vector<gfx::ImageView*>{gfx::getAttachmentImage(pass.pass, 1).view}));
    EXPECT_EQ(image.samplers, (std::vector<gfx::Sampler*>{common->getPointClampSampler()->getSampler()}));
    const gfxtest::WrittenBinding& uniforms = pass.descriptorSet->written.at(1);
    EXPECT_EQ(uniforms.buffers, (std::vector<gfx::Buffer*>{pass.uniformBuffer}));
    EXPECT_EQ(uniforms.ranges, (std::vector<uint64_t>{48}));
    EXPECT_EQ(pass.dynamicOffsetCount, 1u);

    // One draw of the triangle with texture coordinates, or of the positions-only one.
    for (bool withTexCoords : {true, false})
    {
        backend.beginFrame();
        common->recordPass(pass, withTexCoords, nullptr);
        // Calls are cleared after pass records, so the one executeRecording counted below comes
        // from missing.
        backend.clearCalls();
        common->recordPass(missing, withTexCoords, nullptr);
        auto* recorded = static_cast<gfxtest::RecordingGraphicsPass*>(pass.pass);
        ASSERT_EQ(recorded->executed.size(), 1u);
        const gfxtest::RecordedCommand& draw = recorded->executed[0];
        const ts::Mesh* mesh =
            withTexCoords ? common->getFullscreenTriangle() : common->getFullscreenTrianglePositions();
        EXPECT_EQ(draw.vertexBuffer, mesh->getVertexBuffer()->getBuffer());
        EXPECT_EQ(draw.indexCount, 3u);
        EXPECT_EQ(draw.sets, (std::vector<gfx::DescriptorSet*>{pass.descriptorSet}));
        // The first frame's dynamic offset is 0.
        EXPECT_EQ(draw.dynamicOffsets, (std::vector<uint32_t>{0}));
        // A pass without a pipeline still executes its (empty) recording, so its clears happen.
        EXPECT_EQ(backend.countCalls("executeRecording"), 1u);
        EXPECT_TRUE(static_cast<gfxtest::RecordingGraphicsPass*>(missing.pass)->executed.empty());
        backend.endFrame();
    }
    for (RoutinePass* p : {&source, &pass, &missing})
        common->destroyPass(*p);
}

// A package's full-screen effect made for another chain: its sets do not take what the pass binds.
// The effect is refused with one Error line, the pass keeps no pipeline and no set, and its recording
// stays valid with nothing drawn.
gfx::DescriptorBinding declared(uint32_t binding, uint32_t type, uint32_t count = 1)
{
    // The fields follow the same order as the fixture's bindings: type, stage, count, binding and
    // a trailing 0.
    return {type, gfx::ShaderStage::Fragment, count, binding, 0};
}

// layout is a list of sets, each a list of bindings. refusal is the bracketed reason the error
// line must carry.
struct UnfitCase
{
    const char* name;
    std::vector<std::vector<gfx::DescriptorBinding>> layout;
    bool extraSet; // the pass binds a set of the routine's own as set 1 (as the sky does)
    const char* refusal;
    bool sampled = true; // false: the input is given without a sampler (an image read in place)
};

// gtest prints a parameter through PrintTo, so failures show the case name.
void PrintTo(const UnfitCase& c, std::ostream* out)
{
    *out << c.name;
}

class RenderCommonUnfitEffect : public RenderCommonTest, public ::testing::WithParamInterface<UnfitCase>
{
};

TEST_P(RenderCommonUnfitEffect, IsRefusedAndThePassDrawsNothing)
{
    const UnfitCase& c = GetParam();
    makeEffect("unfit", c.layout);
    const uint32_t format = gfx::PixelFormat::R8G8B8A8Unorm;
    RoutinePass source, pass;
    common->createPass(source, RoutinePassDesc{stage, &format, 1, 8, 8, nullptr, 0}, 0, false);
    common->createPass(pass, RoutinePassDesc{stage, &format, 1, 8, 8, nullptr, 48}, 1, false);
    gfx::setInputAttachment(pass.pass, 1, gfx::getOutputAttachment(source.pass, 0));
    ASSERT_TRUE(gfx::compileRenderGraph(graph));

    testing::internal::CaptureStdout();
    // These cases do by hand what createPassPipeline does: an image for the input and a dynamic
    // uniform at binding 1. They then either ask for a second set or leave the image without a
    // sampler.
    if (c.extraSet || !c.sampled)
    {
        // What createPassPipeline binds, with the extra set on top or the sampler left out.
        pass.effect = effect.get();
        RoutineImageBinding image;
        image.images.push_back(RoutineImage{gfx::getAttachmentImage(pass.pass, 1).view,
                                            c.sampled ? common->getDefaultSampler()->getSampler() : nullptr});
        const RoutineUniformBinding uniform{1, pass.uniformBuffer, pass.uniformSize, 0,
                                            gfx::DescriptorType::UniformBufferDynamic};
        common->createPassPipelineEx(pass, &uniform, 1, &image, 1, c.extraSet ? 2 : 1);
    }
    else
        common->createPassPipeline(pass, "unfit", common->getDefaultSampler());
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string line = std::string("[ERROR] The scene package's effect \"unfit\" does not fit this "
                                         "render pipeline (") +
                             c.refusal + "): what it draws is left out.\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // With the check above, the first and last "[ERROR]" being at the same position means exactly
    // one error line was logged.
    EXPECT_EQ(log.find("[ERROR]"), log.rfind("[ERROR]")) << "one line: " << log;
    EXPECT_EQ(pass.pipeline, nullptr);
    EXPECT_EQ(pass.descriptorSet, nullptr);

    // An extra set can only be allocated when the effect declares bindings in set 1. Either way,
    // the recording is executed with no draws in it.
    gfx::DescriptorSet* extra = nullptr;
    if (c.extraSet && effect->getBindingCount(1) > 0)
        effect->allocateDescriptorSets(1, &extra, 1);
    backend.beginFrame();
    backend.clearCalls();
    common->recordPass(pass, true, extra);
    EXPECT_EQ(backend.countCalls("recordDraws"), 0u);
    EXPECT_EQ(backend.countCalls("executeRecording"), 1u);
    EXPECT_TRUE(static_cast<gfxtest::RecordingGraphicsPass*>(pass.pass)->executed.empty());
    backend.endFrame();
    if (extra)
        effect->freeDescriptorSets(1, &extra, 1);
    common->destroyPass(source);
    common->destroyPass(pass);
}

using gfx::DescriptorType::CombinedImageSampler;
using gfx::DescriptorType::StorageBuffer;
using gfx::DescriptorType::UniformBufferDynamic;

// Each case changes one thing from the layout the pass fits, which is a sampled texture at set 0
// binding 0 and one dynamic uniform buffer at binding 1. The last two cases bind the routine's own
// set as set 1, so only a third set, or a dynamic buffer in set 1 that gets no offset, is refused.
// The name lambda turns each case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RenderCommonUnfitEffect,
    ::testing::Values(
        UnfitCase{"UniformsWhereThePassGivesItsInput",
                  {{declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic)}},
                  false,
                  "set 0 binding 0 is a dynamic uniform buffer, the pipeline gives textures"},
        UnfitCase{"ATextureWhereThePassGivesUniforms",
                  {{declared(0, CombinedImageSampler), declared(1, CombinedImageSampler)}},
                  false,
                  "set 0 binding 1 is a sampled texture, the pipeline gives a dynamic uniform buffer"},
        UnfitCase{"PlainStorageWhereThePassGivesUniforms",
                  {{declared(0, CombinedImageSampler), declared(1, StorageBuffer)}},
                  false,
                  "set 0 binding 1 is a storage buffer, the pipeline gives a dynamic uniform buffer"},
        UnfitCase{"ASampledTextureWhereThePassGivesAnImageAlone",
                  {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic)}},
                  false,
                  "set 0 binding 0 is a sampled texture, the pipeline gives an image without a sampler",
                  false},
        UnfitCase{"AnArrayOfUniformBlocks",
                  {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic, 3)}},
                  false,
                  "set 0 binding 1 holds 3 buffers, the pipeline gives 1"},
        UnfitCase{"AnArrayOfInputs",
                  {{declared(0, CombinedImageSampler, 4), declared(1, UniformBufferDynamic)}},
                  false,
                  "set 0 binding 0 holds 4 textures, the pipeline gives 1"},
        UnfitCase{"ABindingThePassDoesNotGive",
                  {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic),
                    declared(2, CombinedImageSampler)}},
                  false,
                  "set 0 binding 2 (a sampled texture) is not given by the pipeline"},
        UnfitCase{"AnEmptySetZero",
                  {{}, {declared(0, CombinedImageSampler)}},
                  false,
                  "set 0 binding 1 is missing, the pipeline gives a dynamic uniform buffer"},
        UnfitCase{"ASecondSetThePassDoesNotBind",
                  {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic)},
                   {declared(0, CombinedImageSampler)}},
                  false,
                  "set 1 (binding 0, a sampled texture) is not given by the pipeline"},
        UnfitCase{"AThirdSetPastTheTwoARecordBinds",
                  {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic)},
                   {declared(0, CombinedImageSampler)},
                   {declared(3, UniformBufferDynamic)}},
                  true,
                  "set 2 (binding 3, a dynamic uniform buffer) is not given by the pipeline"},
        UnfitCase{"ADynamicBufferInTheExtraSet",
                  {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic)},
                   {declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic)}},
                  true,
                  "set 1 binding 1 is a dynamic uniform buffer, the pipeline gives no offset for it"}),
    [](const ::testing::TestParamInfo<UnfitCase>& param) { return param.param.name; });

// A pass whose effect takes the extra set draws with both sets, and nothing when the set is not given
// (the draw would bind a set nobody holds).
TEST_F(RenderCommonTest, APassTakingTheExtraSetDrawsOnlyWithIt)
{
    // Set 0 holds only a dynamic uniform at binding 0, and set 1 is a texture the routine supplies
    // itself.
    makeEffect("withOwnSet", {{declared(0, UniformBufferDynamic)}, {declared(0, CombinedImageSampler)}});
    const uint32_t format = gfx::PixelFormat::R8G8B8A8Unorm;
    RoutinePass pass;
    common->createPass(pass, RoutinePassDesc{stage, &format, 1, 8, 8, nullptr, 64}, 0, false);
    ASSERT_TRUE(gfx::compileRenderGraph(graph));
    pass.effect = effect.get();
    const RoutineUniformBinding uniform{0, pass.uniformBuffer, 64, 0, gfx::DescriptorType::UniformBufferDynamic};
    // No images are given, and two sets are asked for, so the pipeline takes both of the effect's
    // set layouts.
    common->createPassPipelineEx(pass, &uniform, 1, nullptr, 0, 2);
    ASSERT_NE(pass.pipeline, nullptr);
    EXPECT_EQ(pass.pipeline->setLayouts.size(), 2u);
    gfx::DescriptorSet* own = nullptr;
    effect->allocateDescriptorSets(1, &own, 1);

    auto* recorded = static_cast<gfxtest::RecordingGraphicsPass*>(pass.pass);
    backend.beginFrame();
    common->recordPass(pass, false, own);
    ASSERT_EQ(recorded->executed.size(), 1u);
    // The pass's own set is bound first and the extra set second.
    EXPECT_EQ(recorded->executed[0].sets, (std::vector<gfx::DescriptorSet*>{pass.descriptorSet, own}));
    backend.endFrame();
    backend.beginFrame();
    // Without the extra set, the pass records no draw.
    common->recordPass(pass, false, nullptr);
    EXPECT_TRUE(recorded->executed.empty());
    backend.endFrame();
    effect->freeDescriptorSets(1, &own, 1);
    common->destroyPass(pass);
}

} // namespace

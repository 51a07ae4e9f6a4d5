// The user-interface and debug-draw routines on the recording back end: their pass state, their
// set-0 bindings and the connections they refuse.

#include "Effect.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "renderpipeline/CommonRenderPipeline.h"
#include "renderpipeline/DebugDrawRoutine.h"
#include "renderpipeline/RenderTargetOutput.h"
#include "renderpipeline/UIRoutine.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{

// A pipeline of one routine fed by constant clears, its colour into the output.
class OneRoutinePipeline : public CommonRenderPipeline
{
  public:
    // The pipeline runs at 64 x 32, the size the UI test finds on the output's producer.
    OneRoutinePipeline(RenderRoutine* routine) : CommonRenderPipeline(64, 32), routine(routine) {}

    RenderRoutine* routine;

  protected:
    // Depth is fed a constant of 1 and colour opaque black, and the routine's colour becomes the
    // pipeline's output, so building needs nothing but the routine.
    void buildRoutines() override
    {
        addRoutine(routine);
        setInput(gfx::createConstantColor(getGraph(), 1, 1, 1, 1), routine, ConnectionSemantic::Depth, 0);
        setInput(gfx::createConstantColor(getGraph(), 0, 0, 0, 1), routine, ConnectionSemantic::Color, 0);
        setOutputAttachment(routine->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }
};

class OverlayRoutineTest : public ::testing::Test
{
  protected:
    // The external target gets one slot, which receives the pipeline's output once build runs.
    OverlayRoutineTest() { target.setSlotCount(1); }
    // Each test releases its frame while its pipeline still lives.
    ~OverlayRoutineTest() override { renderer.shutdown(); }

    // Points the pipeline at the shared output, then builds one frame with that pipeline and
    // output.
    void build(CommonRenderPipeline& pipeline)
    {
        pipeline.setOutput(&output);
        RenderPipeline* pipelines[] = {&pipeline};
        RenderOutput* outputs[] = {&output};
        renderer.buildFrame(pipelines, 1, 1, outputs, 1, 1);
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    gfx::ExternalTarget target;
    RenderTargetOutput output{&target};
};

TEST_F(OverlayRoutineTest, UserInterfaceBlendsWithoutDepthOrCullingAndTakesEachDrawsScissor)
{
    auto* ui = new UIRoutine(94);
    OneRoutinePipeline pipeline(ui);
    build(pipeline);
    // Colour blends by source alpha over the destination. Alpha uses factors One and Zero, so the
    // written alpha is the source's. Only the scissor is dynamic, set per draw.
    const RoutinePassState& state = ui->getBindingSet().state;
    EXPECT_TRUE(state.blendStates[0].blendEnable);
    EXPECT_EQ(state.blendStates[0].srcColorFactor, gfx::BlendFactor::SrcAlpha);
    EXPECT_EQ(state.blendStates[0].dstColorFactor, gfx::BlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(state.blendStates[0].srcAlphaFactor, gfx::BlendFactor::One);
    EXPECT_EQ(state.blendStates[0].dstAlphaFactor, gfx::BlendFactor::Zero);
    EXPECT_EQ(state.dynamicStates, static_cast<uint32_t>(gfx::DynamicStateBit::Scissor));
    EXPECT_FALSE(state.depthStencil.depthTestEnable);
    EXPECT_FALSE(state.depthStencil.depthWriteEnable);
    EXPECT_EQ(state.raster.cullMode, 0u);

    // Set 0: the technique block per frame, then the clip-space matrix.
    const auto& uniforms = ui->getBindingSet().uniformBindings;
    // The technique block is 260 bytes, taken with a dynamic offset; the matrix is 64 bytes.
    ASSERT_EQ(uniforms.size(), 2u);
    EXPECT_EQ(uniforms[0].binding, 0u);
    EXPECT_EQ(uniforms[0].range, 260u);
    EXPECT_EQ(uniforms[0].descriptorType, gfx::DescriptorType::UniformBufferDynamic);
    EXPECT_EQ(uniforms[1].binding, 1u);
    EXPECT_EQ(uniforms[1].range, 64u);
    EXPECT_EQ(uniforms[1].descriptorType, gfx::DescriptorType::UniformBuffer);

    // Only the technique takes a dynamic offset when set 0 is bound; the matrix is a plain buffer.
    ts::ResourceRef<ts::Effect> effect = registry.createEffect("imguiUIShader");
    const gfx::DescriptorBinding setZero[] = {
        {gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::Vertex, 1, 0, 0},
        {gfx::DescriptorType::UniformBuffer, gfx::ShaderStage::Vertex, 1, 1, 0}};
    const gfx::DescriptorBinding* sets[] = {setZero};
    const uint64_t counts[] = {2};
    effect->setDescriptorSetLayouts(1, counts, sets);
    // A bare binding set given the routine's uniform bindings and a matching effect layout counts
    // one dynamic offset, from the single UniformBufferDynamic binding. It is released before the
    // test goes on.
    RoutineBindingSet bindings;
    bindings.registry = &registry;
    bindings.uniformBindings = uniforms;
    const RoutineEffectBinding* bound = bindings.getEffectBinding(effect.get());
    EXPECT_EQ(bound->dynamicOffsetCount, 1u);
    bindings.release();

    // The output is the pass's colour, at the render size.
    const gfx::Attachment* fed = target.connections[0];
    ASSERT_NE(fed, nullptr);
    ASSERT_NE(fed->producer, nullptr);
    EXPECT_EQ(fed->producer->width, 64u);
    EXPECT_EQ(fed->producer->height, 32u);
    // Released here while this test's pipeline still exists, since the fixture's destructor only
    // shuts the renderer down.
    renderer.releaseFrame();
}

TEST_F(OverlayRoutineTest, DebugDrawBlendsWithDepthAndTwoPixelLines)
{
    auto* debug = new DebugDrawRoutine(94);
    OneRoutinePipeline pipeline(debug);
    build(pipeline);
    const RoutinePassState& state = debug->getBindingSet().state;
    // Debug drawing blends like the UI, but it tests and writes depth with less-or-equal, draws
    // lines two pixels wide and has no dynamic state.
    EXPECT_TRUE(state.blendStates[0].blendEnable);
    EXPECT_EQ(state.blendStates[0].srcColorFactor, gfx::BlendFactor::SrcAlpha);
    EXPECT_EQ(state.blendStates[0].dstColorFactor, gfx::BlendFactor::OneMinusSrcAlpha);
    EXPECT_TRUE(state.depthStencil.depthTestEnable);
    EXPECT_TRUE(state.depthStencil.depthWriteEnable);
    EXPECT_EQ(state.depthStencil.depthCompareOp, gfx::CompareOp::LessOrEqual);
    EXPECT_EQ(state.raster.cullMode, 0u);
    EXPECT_EQ(state.raster.polygonMode, 0u);
    EXPECT_EQ(state.raster.lineWidth, 2.0f);
    EXPECT_EQ(state.dynamicStates, 0u);
    const auto& uniforms = debug->getBindingSet().uniformBindings;
    // There is just one uniform binding: the 260-byte technique block with a dynamic offset.
    ASSERT_EQ(uniforms.size(), 1u);
    EXPECT_EQ(uniforms[0].range, 260u);
    EXPECT_EQ(uniforms[0].descriptorType, gfx::DescriptorType::UniformBufferDynamic);
    renderer.releaseFrame();
}

TEST(OverlayRoutineConnections, OnlyDepthAndColourAreTakenOthersLogTheirPlace)
{
    // Each routine is made alone, with no pipeline or init, and paired with the exact log lines
    // its two refusals print.
    struct Case
    {
        std::unique_ptr<RenderRoutine> routine;
        const char* inputRefusal;
        const char* outputRefusal;
    };
    Case cases[2];
    cases[0] = {std::make_unique<UIRoutine>(94),
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/UIRoutine:138",
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/UIRoutine:157"};
    cases[1] = {std::make_unique<DebugDrawRoutine>(94),
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/DebugDrawRoutine:112",
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/DebugDrawRoutine:131"};
    // Every semantic other than depth and colour is offered as input with a null attachment and
    // asked for as output. Each must be refused and must log its routine's line.
    for (Case& c : cases)
        for (ConnectionSemantic semantic : {ConnectionSemantic::SecondaryColor, ConnectionSemantic::Auxiliary,
                                            ConnectionSemantic::LightData, ConnectionSemantic::ShadowMap})
        {
            // The trace names the routine and the semantic's integer value, so a failure shows
            // which pair broke.
            SCOPED_TRACE(testing::Message() << c.routine->getName() << " " << static_cast<int>(semantic));
            testing::internal::CaptureStdout();
            EXPECT_FALSE(c.routine->setInputConnection({semantic, 0}, nullptr));
            std::string log = testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find(c.inputRefusal), std::string::npos) << log;
            testing::internal::CaptureStdout();
            EXPECT_EQ(c.routine->getOutputConnection({semantic, 0}), nullptr);
            log = testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find(c.outputRefusal), std::string::npos) << log;
        }
}

} // namespace

// The directional-light-only chain: opaque geometry lit by the light list of the directional lights
// (no culler), the sky, transparent geometry, three shadow cascades, bloom, tonemap and depth of
// field. Its last image is the tonemap's.

#include "renderpipeline/CommonRenderPipeline.h"

#include "LightListBuffer.h"
#include "Renderer.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/OpaqueRoutine.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "renderpipeline/SkyRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/TransparentRoutine.h"

using gfx::PixelFormat::Presented;
using gfx::PixelFormat::R16G16B16A16Float;

// After release() has already nulled the pointer, this delete does nothing, so a release followed
// by destruction frees the light list only once.
DirectionalLightOnlyRenderPipeline::~DirectionalLightOnlyRenderPipeline()
{
    delete lightListBuffer;
}

void DirectionalLightOnlyRenderPipeline::release()
{
    // The light list listens to the renderer's light manager, which the renderer destroys right after
    // it releases its frame: it goes with the frame, and the next build makes a new one.
    delete lightListBuffer;
    // Nulling matters three times over: the destructor and the next buildRoutines delete this
    // pointer again, and updateSharedData tests it before use.
    lightListBuffer = nullptr;
    CommonRenderPipeline::release();
}

void DirectionalLightOnlyRenderPipeline::updateSharedData(const ViewList& views)
{
    CommonRenderPipeline::updateSharedData(views);
    // Between release() and the next build there is no light list, and the frame update is
    // skipped.
    if (lightListBuffer)
        lightListBuffer->updateFrame();
}

void DirectionalLightOnlyRenderPipeline::buildRoutines()
{
    getTechniqueData().getBlock().pipelineFactor = 9.0f;
    // Four shadow-map slots are wired below, though the shadow routine is built with three
    // cascades.
    shadowMapCount = 4;
    lightDataFlags = 2;
    const float mapSizes[] = {4096.0f, 4096.0f, 2048.0f, 2048.0f, 2048.0f, 2048.0f};

    auto* opaque = new OpaqueRoutine(R16G16B16A16Float, false, false);
    auto* sky = new SkyRoutine(R16G16B16A16Float);
    auto* transparent = new TransparentRoutine(R16G16B16A16Float);
    auto* shadow = new ShadowMapRoutine(3, mapSizes);
    auto* bloom = new BloomRoutine(false, R16G16B16A16Float);
    auto* depthOfField = new DepthOfFieldRoutine(R16G16B16A16Float, 5);
    auto* tonemap = new TonemapRoutine(Presented, false, LuminanceSize{1, 1});
    // Clears out a light list left by an earlier build that had no release() in between, so
    // rebuilding does not leak it.
    delete lightListBuffer;
    lightListBuffer = new LightListBuffer(getRenderer()->getLightManager(), shadow, 16);
    // Must run before the first updateSharedData, which calls updateFrame on this list every
    // frame.
    lightListBuffer->init(getRenderer()->getRegistry(), &getSharedData());

    configureShadows(*shadow, 3, mapSizes, 200.0f, {0.0002f, 0.5f, 0.0005f, 0.0f});
    applyDrawEstimate("Opaque.DrawCallEstimates.Min", opaque->getProcessor());
    applyDrawEstimate("Transparent.DrawCallEstimates.Min", transparent->getProcessor());

    // The order of addition is not the data flow: depth of field is added last, though its output
    // feeds bloom and then the tonemap.
    for (RenderRoutine* routine :
         std::initializer_list<RenderRoutine*>{opaque, sky, transparent, shadow, bloom, tonemap, depthOfField})
        addRoutine(routine);

    bloom->blendRatio = 0.3f;
    const float gate[2] = {1.1f, 1.12f};
    bloom->setLuminanceGate(gate);
    // Only the far range differs from the routine's defaults (40 to 60); the near range and both
    // maximum CoCs restate the header's initial values.
    depthOfField->setFarRange(90.0f, 150.0f);
    depthOfField->setNearRange(3.0f, 5.0f);
    depthOfField->setMaxFarCoC(9.0f);
    depthOfField->setMaxNearCoC(6.0f);
    setTonemapCurve(*tonemap, 2.0f, 0.1f, 0.5f);

    registerRenderSetConsumer(opaque, "OPAQUE");
    registerRenderSetConsumer(transparent, "TRANSPARENT");
    registerRenderSetConsumer(shadow, "SHADOWCASTER");

    using S = ConnectionSemantic;
    for (uint32_t i = 0; i < 4; ++i)
        connect(shadow, S::ShadowMap, i, opaque, S::ShadowMap, i);
    for (uint32_t i = 0; i < 4; ++i)
        connect(shadow, S::ShadowMap, i, transparent, S::ShadowMap, i);
    // Opaque starts from a depth cleared to 1 and a colour cleared to 0, since this chain has no
    // depth pre-pass.
    setInput(clear(1, 1, 1, 1), opaque, S::Depth, 0);
    setInput(clear(0, 0, 0, 0), opaque, S::Color, 0);
    connectDepthAndColour(opaque, sky);
    connectDepthAndColour(sky, transparent);
    // Both the colour and the depth of the transparent pass go to depth of field, which needs
    // depth for its CoC; its colour then passes through bloom to the tonemap.
    connect(transparent, S::Color, depthOfField, S::Color);
    connect(transparent, S::Depth, depthOfField, S::Depth);
    connect(depthOfField, S::Color, bloom, S::Color);
    connect(bloom, S::Color, tonemap, S::Color);
    setOutputAttachment(tonemap->getOutputConnection(RoutineConnection{S::Color, 0}));
}

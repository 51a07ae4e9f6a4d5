// The low-end chain: clustered lights, one shadow cascade, opaque and transparent geometry under the
// sky, light rays, bloom, tonemap, colour grading, vignette and the user interface.

#include "renderpipeline/CommonRenderPipeline.h"

#include "Renderer.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/ColorGradingRoutine.h"
#include "renderpipeline/DebugDrawRoutine.h"
#include "renderpipeline/OpaqueRoutine.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "renderpipeline/SkyRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/TransparentRoutine.h"
#include "renderpipeline/UIRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

using gfx::PixelFormat::Presented;
using gfx::PixelFormat::R16G16B16A16Float;

void LowEndRenderPipeline::buildRoutines()
{
    // Set on the shared technique block before any routine is made.
    getTechniqueData().getBlock().pipelineFactor = 4.0f;
    shadowMapCount = 1;
    // Flag 1 is bit 0, the culler's clusters, matching the culler's LightData connections to the
    // lit routines below.
    lightDataFlags = 1;
    const float mapSizes[] = {2048.0f, 2048.0f};

    auto* opaque = new OpaqueRoutine(R16G16B16A16Float, false, false);
    auto* sky = new SkyRoutine(R16G16B16A16Float);
    auto* transparent = new TransparentRoutine(R16G16B16A16Float);
    auto* shadow = new ShadowMapRoutine(1, mapSizes);
    auto* bloom = new BloomRoutine(false, R16G16B16A16Float);
    auto* vignette = new VignetteRoutine(Presented);
    auto* rays = new ScreenSpaceLightRaysRoutine(R16G16B16A16Float, 3);
    // The culler takes the shadow routine as its shadow-info provider, which it asks which maps
    // each shadowed light owns.
    auto* culler = new ClusteredLightCullerRoutine(getRenderer()->getLightManager(), shadow, true, 2048);
    auto* tonemap = new TonemapRoutine(Presented, false, LuminanceSize{1, 1});
    auto* grading = new ColorGradingRoutine(Presented, false);
    auto* ui = new UIRoutine(Presented);
    DebugDrawRoutine* debug = hasDebugDraw() ? new DebugDrawRoutine(Presented) : nullptr;

    configureShadows(*shadow, 1, mapSizes, 20.0f, {0.002f, 0.5f, 0.0005f, 0.0f});
    applyDrawEstimate("Opaque.DrawCallEstimates.Min", opaque->getProcessor());
    applyDrawEstimate("Transparent.DrawCallEstimates.Min", transparent->getProcessor());

    // Added in this order. The vignette comes after the UI here, though in the colour chain the
    // vignette feeds the overlays and the UI gives the final output.
    for (RenderRoutine* routine : std::initializer_list<RenderRoutine*>{culler, shadow, opaque, sky, rays, transparent,
                                                                      bloom, tonemap, grading, ui, vignette})
        addRoutine(routine);
    // The debug routine exists only when hasDebugDraw is true, so every use of it checks for null.
    if (debug)
        addRoutine(debug);

    bloom->blendRatio = 0.3f;
    const float gate[2] = {0.5f, 0.52f};
    bloom->setLuminanceGate(gate);
    setSunLightRays(*rays, 0.15f, 0.98f, 16, 0.8f, 0.2f);
    setTonemapCurve(*tonemap, 1.0f, 0.4f, 0.45f);
    vignette->setIntensity(0.5f);

    registerRenderSetConsumer(opaque, "OPAQUE");
    registerRenderSetConsumer(transparent, "TRANSPARENT");
    registerRenderSetConsumer(shadow, "SHADOWCASTER");
    registerRenderSetConsumer(ui, "UI");
    if (debug)
        registerRenderSetConsumer(debug, "DEBUGDRAW");

    using S = ConnectionSemantic;
    // Both lit routines take shadow map 0 and the culler's light data; these land at their slots
    // through findLitInputSlot.
    connect(shadow, S::ShadowMap, 0, opaque, S::ShadowMap, 0);
    connect(culler, S::LightData, opaque, S::LightData);
    connect(shadow, S::ShadowMap, 0, transparent, S::ShadowMap, 0);
    connect(culler, S::LightData, transparent, S::LightData);
    // Before the opaque pass, depth is cleared to 1 and colour to all zeros.
    setInput(clear(1, 1, 1, 1), opaque, S::Depth, 0);
    setInput(clear(0, 0, 0, 0), opaque, S::Color, 0);
    connectDepthAndColour(opaque, sky);
    // The sky's depth and colour feed both the light rays and the transparent pass.
    connectDepthAndColour(sky, rays);
    connectDepthAndColour(sky, transparent);
    connect(transparent, S::Color, bloom, S::Color);
    // Bloom's colour goes to the rays' colour input 1, and the rays' output then goes on to
    // tonemap.
    connect(bloom, S::Color, 0, rays, S::Color, 1);
    connect(rays, S::Color, tonemap, S::Color);
    connect(tonemap, S::Color, grading, S::Color);
    connect(grading, S::Color, vignette, S::Color);
    connectOverlays(vignette, transparent, debug, ui);
    // The frame's output is the UI routine's colour.
    setOutputAttachment(ui->getOutputConnection(RoutineConnection{S::Color, 0}));
}

// The high-end chain: a depth pre-pass, clustered lights, three shadow cascades, opaque geometry with
// ambient occlusion, the sky, transparent and frosted-glass geometry, depth of field, light rays,
// bloom, tonemap, colour grading, the user interface, anti-aliasing, chromatic aberration and vignette.

#include "renderpipeline/CommonRenderPipeline.h"

#include "Renderer.h"
#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/ColorGradingRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DebugDrawRoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/OpaqueRoutine.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "renderpipeline/SkyRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/TranslucentRoutine.h"
#include "renderpipeline/TransparentRoutine.h"
#include "renderpipeline/UIRoutine.h"
#include "renderpipeline/VignetteRoutine.h"
#include "renderpipeline/ZPrePassRoutine.h"

using gfx::PixelFormat::Depth;
using gfx::PixelFormat::Presented;
using gfx::PixelFormat::R16G16B16A16Float;

void HighEndRenderPipeline::buildRoutines()
{
    getTechniqueData().getBlock().pipelineFactor = 4.0f;
    shadowMapCount = 4;
    lightDataFlags = 1;
    const float mapSizes[] = {4096.0f, 4096.0f, 2048.0f, 2048.0f, 2048.0f, 2048.0f};

    auto* zPrePass = new ZPrePassRoutine(Depth);
    // Opaque writes secondary colour and auxiliary targets here, which feed ambient occlusion
    // below.
    auto* opaque = new OpaqueRoutine(R16G16B16A16Float, true, true);
    auto* occlusion = new AdaptiveScreenSpaceAmbientOcclusionRoutine(R16G16B16A16Float, true, 2);
    auto* sky = new SkyRoutine(R16G16B16A16Float);
    auto* transparent = new TransparentRoutine(R16G16B16A16Float);
    auto* translucent = new TranslucentRoutine(R16G16B16A16Float, {true, true, true});
    auto* shadow = new ShadowMapRoutine(3, mapSizes);
    auto* bloom = new BloomRoutine(false, R16G16B16A16Float);
    auto* depthOfField = new DepthOfFieldRoutine(R16G16B16A16Float, 5);
    auto* vignette = new VignetteRoutine(Presented);
    auto* rays = new ScreenSpaceLightRaysRoutine(R16G16B16A16Float, 1);
    auto* culler = new ClusteredLightCullerRoutine(getRenderer()->getLightManager(), shadow, false, 2048);
    auto* tonemap = new TonemapRoutine(Presented, false, LuminanceSize{1, 1});
    auto* grading = new ColorGradingRoutine(Presented, false);
    auto* aberration = new ChromaticAberrationRoutine(Presented);
    auto* ui = new UIRoutine(Presented);
    auto* antiAliasing = new ConservativeMorphologicalAARoutine(Presented, false);
    // Debug draw may be null. It is added and registered only when present, and it is passed
    // through to connectOverlays either way.
    DebugDrawRoutine* debug = hasDebugDraw() ? new DebugDrawRoutine(Presented) : nullptr;

    configureShadows(*shadow, 3, mapSizes, 200.0f, {0.0002f, 0.5f, 0.0005f, 0.0f});
    applyDrawEstimate("Opaque.DrawCallEstimates.Min", opaque->getProcessor());
    applyDrawEstimate("Transparent.DrawCallEstimates.Min", transparent->getProcessor());
    applyDrawEstimate("Translucent.DrawCallEstimates.Min", translucent->getProcessor());

    // The order of addition is not the data flow: rays are added before transparent, though they
    // take bloom's output, which comes later.
    for (RenderRoutine* routine :
         std::initializer_list<RenderRoutine*>{culler, zPrePass, shadow, opaque, occlusion, sky, rays, transparent,
                                               translucent, depthOfField, bloom, tonemap, grading, ui, antiAliasing,
                                               aberration, vignette})
        addRoutine(routine);
    if (debug)
        addRoutine(debug);

    bloom->blendRatio = 0.3f;
    const float gate[2] = {0.5f, 0.52f};
    bloom->setLuminanceGate(gate);
    setSunLightRays(*rays, 0.1f, 0.99f, 64, 0.4f, 0.3f);
    // A far range of 10 to 50 blurs much nearer than the directional-only chain's 90 to 150; the
    // near range and both maximum CoCs restate the header defaults.
    depthOfField->setFarRange(10.0f, 50.0f);
    depthOfField->setNearRange(3.0f, 5.0f);
    depthOfField->setMaxFarCoC(9.0f);
    depthOfField->setMaxNearCoC(6.0f);
    setTonemapCurve(*tonemap, 1.0f, 0.4f, 0.45f);
    aberration->setChannelOffsets(0.005f, 0.0f, -0.005f);
    vignette->setIntensity(0.5f);

    registerRenderSetConsumer(zPrePass, "ZPREPASS");
    registerRenderSetConsumer(opaque, "OPAQUE");
    // The opaque routine consumes two render sets, the foliage set as well as the opaque one.
    registerRenderSetConsumer(opaque, "FOLIAGE");
    registerRenderSetConsumer(transparent, "TRANSPARENT");
    registerRenderSetConsumer(translucent, "TRANSLUCENT");
    registerRenderSetConsumer(shadow, "SHADOWCASTER");
    registerRenderSetConsumer(ui, "UI");
    if (debug)
        registerRenderSetConsumer(debug, "DEBUGDRAW");

    using S = ConnectionSemantic;
    // Index 3 is answered with the last cascade.
    for (uint32_t i = 0; i < 4; ++i)
    {
        connect(shadow, S::ShadowMap, i, opaque, S::ShadowMap, i);
        connect(shadow, S::ShadowMap, i, transparent, S::ShadowMap, i);
        connect(shadow, S::ShadowMap, i, translucent, S::ShadowMap, i);
    }
    // The culler's light data feeds all three lit geometry routines, unlike the directional-only
    // chain, which has no culler.
    connect(culler, S::LightData, opaque, S::LightData);
    connect(culler, S::LightData, transparent, S::LightData);
    connect(culler, S::LightData, translucent, S::LightData);
    // Depth is cleared once for the pre-pass; opaque then reads the pre-pass depth rather than a
    // fresh clear.
    setInput(clear(1, 1, 1, 1), zPrePass, S::Depth, 0);
    connect(zPrePass, S::Depth, opaque, S::Depth);
    setInput(clear(0, 0, 0, 0), opaque, S::Color, 0);
    // All three colour targets of the opaque pass start at zero.
    setInput(clear(0, 0, 0, 0), opaque, S::SecondaryColor, 0);
    setInput(clear(0, 0, 0, 0), opaque, S::Auxiliary, 0);
    // Occlusion reads all four opaque outputs; the sky takes depth straight from opaque but its
    // colour after occlusion.
    connect(opaque, S::Depth, occlusion, S::Depth);
    connect(opaque, S::SecondaryColor, occlusion, S::SecondaryColor);
    connect(opaque, S::Color, occlusion, S::Color);
    connect(opaque, S::Auxiliary, occlusion, S::Auxiliary);
    connect(opaque, S::Depth, sky, S::Depth);
    connect(occlusion, S::Color, sky, S::Color);
    // The sky's depth and colour feed both the rays and the transparent pass.
    connectDepthAndColour(sky, rays);
    connectDepthAndColour(sky, transparent);
    connectDepthAndColour(transparent, translucent);
    connect(translucent, S::Color, depthOfField, S::Color);
    connect(translucent, S::Depth, depthOfField, S::Depth);
    connect(depthOfField, S::Color, bloom, S::Color);
    // Bloom's result goes into the rays' second colour input (index 1), and the rays' output, not
    // bloom's, reaches the tonemap.
    connect(bloom, S::Color, 0, rays, S::Color, 1);
    connect(rays, S::Color, tonemap, S::Color);
    connect(tonemap, S::Color, grading, S::Color);
    connectOverlays(grading, translucent, debug, ui);
    connect(ui, S::Color, antiAliasing, S::Color);
    connect(antiAliasing, S::Color, aberration, S::Color);
    connect(aberration, S::Color, vignette, S::Color);
    // The chain's last image is the vignette's.
    setOutputAttachment(vignette->getOutputConnection(RoutineConnection{S::Color, 0}));
}

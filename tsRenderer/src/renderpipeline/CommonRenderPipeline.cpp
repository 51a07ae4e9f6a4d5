/*
 * Holds what the high-end, low-end and directional-light-only pipelines share. build creates the
 * camera block before the subclass chains its routines, each frame's shared-data update uploads
 * that block, and release frees it before the base releases the rest. The protected helpers read
 * settings, apply fixed tuning to shadow, ray and tonemap routines, and wire routines together by
 * depth and colour semantics.
 */
#include "renderpipeline/CommonRenderPipeline.h"

#include "Renderer.h"
#include "renderpipeline/BatchedRenderSetProcessor.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/ShadowCascades.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "renderpipeline/SortedRenderSetProcessor.h"
#include "renderpipeline/TonemapRoutine.h"

#include <algorithm>
#include <cmath>
#include <vector>

CommonRenderPipeline::CommonRenderPipeline(uint32_t width, uint32_t height)
    : RenderPipelineBase(width, height)
{
}

CommonRenderPipeline::CommonRenderPipeline(uint32_t width, uint32_t height, const PipelineSettings& settings)
    : RenderPipelineBase(width, height), settings(settings)
{
}

void CommonRenderPipeline::build()
{
    // The block is created first, so its record is already in the shared data when the routines
    // are built.
    techniqueData.create(getRenderer()->getRegistry(), getSharedData());
    buildRoutines();
}

void CommonRenderPipeline::updateSharedData(const ViewList& views)
{
    techniqueData.upload(views);
}

void CommonRenderPipeline::release()
{
    techniqueData.release();
    RenderPipelineBase::release();
}

void CommonRenderPipeline::setOutputAttachment(gfx::Attachment* attachment)
{
    // Without an output set, the attachment is dropped.
    if (output)
        output->setInput(0, attachment);
}

uint32_t CommonRenderPipeline::settingOr(const char* key, uint32_t fallback) const
{
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
}

bool CommonRenderPipeline::hasDebugDraw() const
{
    // The cast makes a stored value with the top bit set count as negative, so it adds no debug
    // draw; for example, 0xFFFFFFFF reads as -1.
    return static_cast<int32_t>(settingOr("Debug.Level", 0)) > 0;
}

void CommonRenderPipeline::applyDrawEstimate(const char* key, BatchedRenderSetProcessor& processor) const
{
    auto it = settings.find(key);
    // Negative values clamp to 0: a stored 0xFFFFFFFF is -1 as int32 and becomes capacity 0.
    if (it != settings.end())
        processor.setMinDrawCapacity(static_cast<uint64_t>(std::max(static_cast<int32_t>(it->second), 0)));
}

void CommonRenderPipeline::applyDrawEstimate(const char* key, SortedRenderSetProcessor& processor) const
{
    auto it = settings.find(key);
    // The same clamp as the batched overload, for the sorted processor.
    if (it != settings.end())
        processor.setMinDrawCapacity(static_cast<uint64_t>(std::max(static_cast<int32_t>(it->second), 0)));
}

void CommonRenderPipeline::configureShadows(ShadowMapRoutine& shadow, uint32_t cascadeCount, const float* mapSizes,
                                            float maxShadowDistance, const float (&shadowParameters)[4])
{
    // There is one split and one size per cascade. mapSizes must hold 2 x cascadeCount floats,
    // width then height; for example, cascade 1 reads mapSizes[2] and mapSizes[3].
    std::vector<CascadeSplit> splits(cascadeCount);
    computeCascadeSplits(cascadeCount, 0.5f, splits.data());
    std::vector<ShadowCascades::Size> sizes(cascadeCount);
    for (uint32_t i = 0; i < cascadeCount; ++i)
        sizes[i] = ShadowCascades::Size{mapSizes[2 * i], mapSizes[2 * i + 1]};
    ShadowCascades& cascades = shadow.getCascades();
    cascades.configure(cascadeCount, splits.data(), sizes.data());
    cascades.maxShadowDistance = maxShadowDistance;
    cascades.depthExtension = 100.0f;
    for (int i = 0; i < 4; ++i)
        shadow.shadowParameters[i] = shadowParameters[i];
}

void CommonRenderPipeline::setSunLightRays(ScreenSpaceLightRaysRoutine& rays, float exposure, float distanceDecay,
                                           uint32_t sampleCount, float sampleWeight, float sampleDensity)
{
    // 1.13 is 0.2² + 0.3² + 1² (0.04 + 0.09 + 1), so the scaled direction has unit length, about
    // (0.188, -0.282, 0.941).
    const float scale = 1.0f / std::sqrt(1.13f);
    const float direction[3] = {0.2f * scale, -0.3f * scale, 1.0f * scale};
    rays.setLightPosDir(direction, true);
    rays.setExposure(exposure);
    rays.setDistanceDecay(distanceDecay);
    rays.setSampleCount(sampleCount);
    rays.setSampleWeight(sampleWeight);
    rays.setSampleDensity(sampleDensity);
}

void CommonRenderPipeline::setTonemapCurve(TonemapRoutine& tonemap, float whiteScale, float shoulderStrength,
                                           float toeStrength)
{
    tonemap.luminanceKey = 0.8f;
    tonemap.whiteScale = whiteScale;
    tonemap.shoulderStrength = shoulderStrength;
    tonemap.linearStrength = 0.08f;
    tonemap.linearAngle = 0.1f;
    tonemap.toeStrength = toeStrength;
    tonemap.toeNumerator = 0.01f;
    tonemap.toeDenominator = 0.3f;
    tonemap.autoExposureRatio = 1.0f;
}

gfx::Attachment* CommonRenderPipeline::clear(float r, float g, float b, float a) const
{
    return gfx::createConstantColor(getGraph(), r, g, b, a);
}

void CommonRenderPipeline::connectDepthAndColour(RenderRoutine* source, RenderRoutine* destination)
{
    connect(source, ConnectionSemantic::Depth, destination, ConnectionSemantic::Depth);
    connect(source, ConnectionSemantic::Color, destination, ConnectionSemantic::Color);
}

void CommonRenderPipeline::connectOverlays(RenderRoutine* colour, RenderRoutine* depth, RenderRoutine* debug,
                                           RenderRoutine* ui)
{
    if (debug)
    {
        // With a debug routine, colour and depth both go into it and its colour feeds the user
        // interface. Without one, the colour goes straight to ui and no depth is connected.
        connect(colour, ConnectionSemantic::Color, debug, ConnectionSemantic::Color);
        connect(depth, ConnectionSemantic::Depth, debug, ConnectionSemantic::Depth);
        connect(debug, ConnectionSemantic::Color, ui, ConnectionSemantic::Color);
    }
    else
    {
        connect(colour, ConnectionSemantic::Color, ui, ConnectionSemantic::Color);
    }
}

#pragma once

// What the three pipelines of the runners share: the application's settings, the per-frame camera
// block all lit and geometry routines read, and the output the last routine's colour goes to.

#include "RenderOutput.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/PipelineSettings.h"
#include "renderpipeline/RenderPipelineBase.h"

#include <cstdint>

class BatchedRenderSetProcessor;
class LightListBuffer;
class ScreenSpaceLightRaysRoutine;
class ShadowMapRoutine;
class SortedRenderSetProcessor;
class TonemapRoutine;

class CommonRenderPipeline : public RenderPipelineBase
{
  public:
    CommonRenderPipeline(uint32_t width, uint32_t height);
    CommonRenderPipeline(uint32_t width, uint32_t height, const PipelineSettings& settings);

    // The target of the pipeline's final image, kept across rebuilds; not owned.
    void setOutput(RenderOutput* value) { output = value; }
    RenderOutput* getOutput() const { return output; }
    const PipelineSettings& getSettings() const { return settings; }
    CommonTechniqueData& getTechniqueData() { return techniqueData; }

    void release() override;
    void updateSharedData(const ViewList& views) override;
    void build() override;

  protected:
    virtual void buildRoutines() = 0;
    // The final colour into the output.
    void setOutputAttachment(gfx::Attachment* attachment);
    // The setting's value, or fallback when the application did not give it.
    uint32_t settingOr(const char* key, uint32_t fallback) const;
    // "Debug.Level" above 0 (taken as a signed number) adds the debug-draw routine.
    bool hasDebugDraw() const;
    // The setting, taken as a signed number, as the processor's minimum draw capacity; an absent
    // setting leaves the processor's own.
    void applyDrawEstimate(const char* key, BatchedRenderSetProcessor& processor) const;
    void applyDrawEstimate(const char* key, SortedRenderSetProcessor& processor) const;
    // Cascade splits (lambda 0.5) and map sizes ({width, height} per cascade), the range covered and
    // the parameters the shading reads; every chain extends the casters 100 towards the light.
    static void configureShadows(ShadowMapRoutine& shadow, uint32_t cascadeCount, const float* mapSizes,
                                 float maxShadowDistance, const float (&shadowParameters)[4]);
    // Rays from the sun's direction (0.2, -0.3, 1) normalised.
    static void setSunLightRays(ScreenSpaceLightRaysRoutine& rays, float exposure, float distanceDecay,
                                uint32_t sampleCount, float sampleWeight, float sampleDensity);
    // The chains share the rest of the curve: key 0.8, linear 0.08 at angle 0.1, toe 0.01 / 0.3,
    // auto exposure 1.
    static void setTonemapCurve(TonemapRoutine& tonemap, float whiteScale, float shoulderStrength,
                                float toeStrength);
    // A constant colour on the pipeline's graph, fed into a routine's input.
    gfx::Attachment* clear(float r, float g, float b, float a) const;
    // The depth, then the colour, of one routine into the next.
    void connectDepthAndColour(RenderRoutine* source, RenderRoutine* destination);
    // The end of a chain: the debug draw, when there is one, over `colour` with `depth`'s depth, then
    // the user interface over that.
    void connectOverlays(RenderRoutine* colour, RenderRoutine* depth, RenderRoutine* debug, RenderRoutine* ui);

  private:
    PipelineSettings settings;
    CommonTechniqueData techniqueData;
    RenderOutput* output = nullptr;
};

// The pipelines "RenderPipeline" selects; they differ only in the routines they chain.
class HighEndRenderPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;

  protected:
    void buildRoutines() override;
};

class LowEndRenderPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;

  protected:
    void buildRoutines() override;
};

class DirectionalLightOnlyRenderPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    ~DirectionalLightOnlyRenderPipeline() override;

    void release() override;
    void updateSharedData(const ViewList& views) override;
    // The GPU list of directional lights the lit routines read; null outside a build.
    LightListBuffer* getLightListBuffer() const { return lightListBuffer; }

  protected:
    void buildRoutines() override;

  private:
    LightListBuffer* lightListBuffer = nullptr;
};

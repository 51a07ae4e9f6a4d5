#pragma once

// What the three pipelines of the runners share: the application's settings, the per-frame camera
// block all lit and geometry routines read, and the output the last routine's colour goes to.

#include "RenderOutput.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/PipelineSettings.h"
#include "renderpipeline/RenderPipelineBase.h"

#include <cstdint>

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
    // Until the routine chains exist: the technique block's factor, and the clear routine's image
    // as the frame.
    void buildStandInFrame(float pipelineFactor);

  private:
    PipelineSettings settings;
    CommonTechniqueData techniqueData;
    RenderOutput* output = nullptr;
};

// The pipelines "RenderPipeline" selects; they differ only in the routines they chain. Until the
// chains exist each one's frame is the stand-in clear routine.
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

  protected:
    void buildRoutines() override;
};

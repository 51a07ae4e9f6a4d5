#pragma once

#include "RenderPipeline.h"
#include "renderpipeline/PipelineSettings.h"
#include "renderpipeline/RenderPipelineBase.h"

#include <cstdint>

class RenderOutput;
namespace gfx
{
class GraphicsPass;
}

// What every render pipeline of the runners shares: the render size, the application's settings
// and the output its final image goes to. For now the frame is one pass that clears the output to
// the background colour; the routine chains come with the routines.
class CommonRenderPipeline : public RenderPipeline, public RenderPipelineBase
{
  public:
    CommonRenderPipeline(uint32_t width, uint32_t height, const PipelineSettings& settings);

    // The target of the pipeline's final image, kept across rebuilds; not owned.
    void setOutput(RenderOutput* value) { output = value; }
    RenderOutput* getOutput() const { return output; }
    const PipelineSettings& getSettings() const { return settings; }

    void init(const RendererContext& context) override;
    void createPipelines() override {}
    void release() override;
    void dispatchRenderSetChanges(const RenderSetChanges&) override {}
    void updateFrame(const FrameConstants*, uint64_t) override {}

    // Frames recorded since the last build.
    uint64_t getRecordedFrames() const { return recordedFrames; }

  private:
    static void recordFrame(void* user);

    uint32_t width;
    uint32_t height;
    PipelineSettings settings;
    RenderOutput* output = nullptr;
    gfx::GraphicsPass* clearPass = nullptr;
    uint64_t recordedFrames = 0;
};

// The pipelines "RenderPipeline" selects; they differ only in the routines they chain.
class HighEndRenderPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
};

class LowEndRenderPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
};

class DirectionalLightOnlyRenderPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
};

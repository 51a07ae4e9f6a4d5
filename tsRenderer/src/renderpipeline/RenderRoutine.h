#pragma once

// One rendering step of a pipeline (depth pre-pass, shadow maps, opaque geometry, a post effect...)
// and the records the pipeline hands it. A routine makes its graph passes in init, its GPU
// pipelines and descriptor sets in createPipelines (after the graph is compiled), writes its
// per-frame uniforms in update (main thread) and records its commands in execute (stage callback).

#include "renderpipeline/SharedData.h"

#include <cstdint>

namespace gfx
{
class RenderGraph;
class Stage;
struct Attachment;
} // namespace gfx
namespace ts
{
class ResourcePool;
}
class Renderer;
class RenderPipelineBase;
struct FrameConstants;

// What a connection between two routines carries.
enum class ConnectionSemantic : uint64_t
{
    Depth = 0,          // scene depth (the depth format)
    Color = 1,          // a routine's main colour image
    SecondaryColor = 2, // a second colour target in the scene colour format
    Auxiliary = 3,      // an extra four-byte target (format 3)
    LightData = 4,      // the light culler's cluster data
    ShadowMap = 5,      // one shadow map; the index selects it
};

// The index picks one of several inputs or outputs of one semantic (a cascade, a light).
struct RoutineConnection
{
    ConnectionSemantic semantic = ConnectionSemantic::Depth;
    uint32_t index = 0;
};

// The views a pipeline renders this frame: pointers into the renderer's view array.
struct ViewList
{
    const FrameConstants* const* views = nullptr;
    uint64_t count = 0;
};

// Filled by the pipeline for every routine it adds.
struct RoutineInitContext
{
    Renderer* renderer = nullptr;
    RenderPipelineBase* pipeline = nullptr;
    SharedDataMap* sharedData = nullptr;
    // Buffers and images made here get memory when the pipeline allocates it, before createPipelines.
    ts::ResourcePool* pool = nullptr;
    gfx::RenderGraph* graph = nullptr;
    // The stage in which the routine makes its passes.
    gfx::Stage* stage = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t shadowMapCount = 0;
    // Bit 0: lighting reads the light culler's clustered data; bit 1: the light list buffer.
    uint32_t lightDataFlags = 0;
    uint64_t viewIndex = 0;
};

class RenderRoutine
{
  public:
    virtual ~RenderRoutine() = default;

    virtual void init(const RoutineInitContext& context) = 0;
    virtual void createPipelines(SharedDataMap& sharedData) = 0;
    virtual void release() = 0;
    // False (after a "Case not handled" FatalError line) for an input the routine does not have.
    virtual bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) = 0;
    // Null (after a "Case not handled" FatalError line) for an output the routine does not have.
    virtual gfx::Attachment* getOutputConnection(const RoutineConnection& connection) = 0;
    virtual void update(const ViewList& views) = 0;
    virtual void execute() = 0;
    // The class name as a literal: the routine's key in its pipeline, and (its address) its id in
    // connection messages.
    virtual const char* getName() const = 0;

  protected:
    // The "Case not handled" line a routine writes for a connection it does not know: by default one
    // that names the routine and the connection; a routine whose line is fixed text gives its own.
    virtual void logUnhandledConnection(const RoutineConnection& connection) const;
    // The fixed line of the routines that write "Case not handled!".
    static void logCaseNotHandled();
};

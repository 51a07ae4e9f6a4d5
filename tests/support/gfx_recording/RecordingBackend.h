#pragma once

// A graphics back end for tests: every handle is a heap record that tests can read, buffers are CPU
// memory, uploads copy bytes, compilation runs the shared sort and analysis, recordings are kept
// as plain command records, and frames advance only when a test says so. Caller errors (a handle
// destroyed twice or unknown, a buffer used before memory is bound, a write past the end, a
// binding a layout lacks, objects left alive at teardown) become test failures.
//
// Link it with corvane_link_backend(<test> test_gfx_recording) and make one RecordingBackend per
// test; hand its device() and queue() to the code under test.
//
// External-target hooks are called with these arguments: create and destroy with the
// gfx::RenderGraph*, acquire, record and present with a uint32_t* to the frame slot.

#include "ImageData.h"
#include "gfx/Gfx.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace gfxtest
{

class RecordingBackend;
class RecordingGraphicsPass;
class RecordingComputePass;

constexpr uint32_t FramesInFlight = 3;

enum class ObjectKind
{
    Buffer,
    Image,
    ImageView,
    Sampler,
    ShaderModule,
    MemoryBlock,
    DescriptorSetLayout,
    DescriptorPool,
    DescriptorSet,
    IndirectDrawBuffer,
    RenderGraph,
    GraphicsPipeline,
    ComputePipeline,
};

const char* objectKindName(ObjectKind kind);

// One operation as the code under test called it, in call order.
struct LoggedCall
{
    std::string op;
    const void* handle; // the operation's main handle (the created one for creations)
};

// What a descriptor-set binding was last written with, element by element.
struct WrittenBinding
{
    uint32_t type = 0;
    std::vector<gfx::Buffer*> buffers;
    std::vector<gfx::Sampler*> samplers;
    std::vector<gfx::ImageView*> imageViews;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> ranges;
};

enum class CommandType
{
    Draw,
    IndirectDraw,
    Dispatch,
};

// One recorded draw or dispatch.
struct RecordedCommand
{
    CommandType type = CommandType::Draw;
    const void* pipeline = nullptr;
    // Draws.
    uint32_t indexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t vertexOffset = 0;
    gfx::Buffer* vertexBuffer = nullptr;
    gfx::Buffer* indexBuffer = nullptr;
    bool hasDynamicState = false;
    gfx::DynamicState dynamicState{};
    gfx::IndirectDrawBuffer* indirectBuffer = nullptr;
    uint64_t indirectRecord = 0;
    // Dispatches.
    uint32_t groups[3] = {0, 0, 0};
    // Both: the bound sets, the dynamic offsets as given and as moved to the frame slot's slice.
    std::vector<gfx::DescriptorSet*> sets;
    std::vector<uint32_t> dynamicOffsets;
    std::vector<uint32_t> frameDynamicOffsets;
};

} // namespace gfxtest

// ---- The handles ----------------------------------------------------------------------------------

struct gfx::Device
{
    gfxtest::RecordingBackend* backend;
};

struct gfx::Queue
{
    gfxtest::RecordingBackend* backend;
};

struct gfx::MemoryBlock
{
    std::vector<gfx::Buffer*> buffers;
    std::vector<gfx::Image*> images;
};

struct gfx::Buffer
{
    uint32_t usage = 0;
    uint64_t size = 0;          // as created
    uint64_t sliceSize = 0;     // bytes of one frame's slice (the whole size for single-slice buffers)
    uint32_t sliceCount = 1;    // FramesInFlight for per-frame and indirect-draw buffers
    std::vector<uint8_t> bytes; // sliceSize x sliceCount once memory is bound
    gfx::MemoryBlock* memory = nullptr;
    bool memoryFreed = false;
    bool graphOwned = false;
};

struct gfx::Image
{
    uint32_t kind = 0;
    uint32_t usage = 0;
    uint32_t format = 0;
    uint32_t width = 0, height = 0, depth = 0, layers = 0, mips = 0;
    gfx::MemoryBlock* memory = nullptr;
    bool memoryFreed = false;
    bool graphOwned = false;
    // The bytes of every level uploaded so far, level (m, l) at m * layers + l; empty until uploaded.
    std::vector<std::vector<uint8_t>> levels;
    // Every upload call's counts, in call order.
    struct Upload
    {
        uint32_t mipCount;
        uint32_t layerCount;
    };
    std::vector<Upload> uploads;
};

struct gfx::ImageView
{
    gfx::Image* image;
    bool graphOwned = false;
};

struct gfx::Sampler
{
    gfx::SamplerDesc desc;
};

struct gfx::ShaderModule
{
    std::vector<uint32_t> code;
};

struct gfx::DescriptorSetLayout
{
    std::vector<gfx::DescriptorBinding> bindings;
    // Binding numbers of the dynamic bindings, in record order (one dynamic offset each).
    std::vector<uint32_t> dynamicBindings;
    const gfx::DescriptorBinding* find(uint32_t binding) const;
};

struct gfx::DescriptorSet
{
    gfx::DescriptorSetLayout* layout = nullptr;
    gfx::DescriptorPool* pool = nullptr;
    uint64_t releaseFrame = ~uint64_t{0};                          // ~0 while in use
    std::unordered_map<uint32_t, gfxtest::WrittenBinding> written; // by binding number
    // Per dynamic binding (in layout order): the per-frame slice size of the buffer written there.
    std::vector<uint64_t> dynamicStrides;
};

struct gfx::DescriptorPool
{
    std::vector<gfx::DescriptorSetLayout*> layouts;
    std::vector<uint64_t> capacity;  // sets per layout
    std::vector<uint64_t> allocated; // sets handed out per layout
    std::vector<std::unique_ptr<gfx::DescriptorSet>> sets;
};

struct gfx::IndirectDrawBuffer
{
    uint64_t drawCount = 0;
    std::vector<uint8_t> bytes; // FramesInFlight slices of drawCount records
};

struct gfx::GraphicsPipeline
{
    gfx::GraphicsPass* pass = nullptr;
    std::vector<gfx::SetLayoutRef> setLayouts; // sorted by set index
    gfx::ShaderPair shaders{};
    std::vector<uint32_t> vertexFormats;
    uint32_t topology = 0;
    uint32_t dynamicStateBits = 0;
    const gfx::DynamicState* dynamicStates = nullptr;
    // Copies of the state records that were given (absent ones stay default).
    gfx::RasterState raster{};
    gfx::DepthStencilState depthStencil{};
    std::vector<gfx::BlendAttachment> blendAttachments;
};

struct gfx::ComputePipeline
{
    gfx::ComputePass* pass = nullptr;
    gfx::ShaderModule* shader = nullptr;
    std::vector<gfx::DescriptorSetLayout*> layouts;
    uint32_t localSize[3] = {0, 0, 0};
    std::vector<uint32_t> constants; // specialisation constants 4, 5, ...
};

struct gfx::CommandList
{
    gfx::RenderGraphNode* pass = nullptr;
    bool allFrames = false;
    bool ended = false;
    uint32_t frameSlot = 0; // of a one-frame list
    // One entry for a one-frame list, FramesInFlight for an all-frames list (entry f is slot f).
    std::vector<std::vector<gfxtest::RecordedCommand>> entries;
};

namespace gfxtest
{

// ---- The graph classes ----------------------------------------------------------------------------

class RecordingGraphicsPass : public gfx::GraphicsPass
{
  public:
    using gfx::GraphicsPass::GraphicsPass;
    // What was executed into the pass since the current frame began.
    std::vector<RecordedCommand> executed;
    std::vector<gfx::GraphicsPipeline*> pipelines;
};

class RecordingComputePass : public gfx::ComputePass
{
  public:
    using gfx::ComputePass::ComputePass;
    std::vector<RecordedCommand> executed;
    std::vector<gfx::ComputePipeline*> pipelines;
};

class RecordingStage : public gfx::Stage
{
  public:
    using gfx::Stage::Stage;

  protected:
    gfx::GraphicsPass* newGraphicsPass(const gfx::GraphicsPassDesc& desc, uint32_t inputCount,
                                       const gfx::InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                       const gfx::ResourceOutputDesc* resourceOutputDescs) override;
    gfx::ComputePass* newComputePass(uint32_t inputCount, const gfx::InputSlotDesc* inputDescs,
                                     uint32_t resourceOutputCount,
                                     const gfx::ResourceOutputDesc* resourceOutputDescs) override;
};

class RecordingRenderGraph : public gfx::RenderGraph
{
  public:
    RecordingRenderGraph(RecordingBackend* owner, uint32_t useCommandStreams);
    ~RecordingRenderGraph() override;

    RecordingBackend* backend;
    bool compiled = false;
    // The analysis of the last compilation, kept for inspection.
    std::unique_ptr<gfx::RenderGraphResources> resources;
    // The objects compilation made for the analysed resources (same indices as the analysis).
    std::vector<gfx::Image*> images;
    std::vector<gfx::ImageView*> imageViews;
    std::vector<gfx::Buffer*> buffers;
    gfx::MemoryBlock memory; // what those objects are bound to; lives and dies with the graph
    // Every command list handed out for the graph's passes.
    std::vector<std::unique_ptr<gfx::CommandList>> lists;

  protected:
    gfx::Stage* newStage() override;
};

// ---- The back end ---------------------------------------------------------------------------------

class RecordingBackend
{
  public:
    RecordingBackend();
    // Reports every object still alive as a leak, then frees everything.
    ~RecordingBackend();
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    gfx::Device* device() { return &deviceHandle; }
    gfx::Queue* queue() { return &queueHandle; }

    // A frame: beginFrame advances the frame counter and the frame slot (and drops the slot's
    // one-frame recordings); endFrame runs the set graph: acquire hooks, stage callbacks in stage
    // order, record hooks, present hooks. stepFrame does both.
    void beginFrame();
    void endFrame();
    void stepFrame();

    uint64_t frameCounter() const { return frames; }
    uint32_t currentFrame() const { return slot; }
    gfx::RenderGraph* currentGraph() const { return graph; }

    // Settings the device reports.
    uint64_t uniformAlignment = 256;
    float maxAnisotropy = 16.0f;
    // Pixel formats the device cannot sample (every defined one can otherwise).
    std::set<uint32_t> unsampledFormats;
    // DeviceFeature values the device lacks (it has every one otherwise). Without IndependentBlend a
    // pipeline whose colour targets blend or mask differently is a caller error, as on such a device.
    std::set<uint32_t> missingFeatures;
    // What a driver takes on trust and may crash on: every module valid SPIR-V for Vulkan 1.0, every
    // draw's vertex reads (its indices, as the index buffer holds them when recorded, times the
    // pipeline's vertex stride) inside its vertex buffer. Off by default, as many tests hand in
    // stand-in code; the package-load fuzz target turns it on.
    bool checkWhatDevicesTrust = false;

    // Inspection.
    const std::vector<LoggedCall>& calls() const { return log; }
    size_t countCalls(const std::string& op) const;
    void clearCalls() { log.clear(); }
    bool isLive(const void* handle) const { return live.count(handle) != 0; }
    size_t liveCount(ObjectKind kind) const;

    // ---- Used by the gfx functions ----
    void logCall(const char* op, const void* handle) { log.push_back(LoggedCall{op, handle}); }
    void track(const void* handle, ObjectKind kind) { live[handle] = kind; }
    // A creation: tracks the new object and logs op with it.
    template <typename T> T* created(T* object, ObjectKind kind, const char* op)
    {
        track(object, kind);
        logCall(op, object);
        return object;
    }
    // A destruction: logs op, then untracks; false when the handle was not a live object of the kind.
    bool destroyed(const void* handle, ObjectKind kind, const char* op)
    {
        logCall(op, handle);
        return untrack(handle, kind, op);
    }
    // A test failure naming op when handle is not a live object of that kind.
    bool expectLive(const void* handle, ObjectKind kind, const char* op) const;
    // Checks the handle and forgets it; false (with a test failure) for an unknown or dead handle.
    bool untrack(const void* handle, ObjectKind kind, const char* op);
    // A test failure unless the buffer is live and has memory bound.
    bool expectUsable(const gfx::Buffer* buffer, const char* op) const;
    void setGraph(gfx::RenderGraph* renderGraph) { graph = renderGraph; }

  private:
    gfx::Device deviceHandle;
    gfx::Queue queueHandle;
    uint64_t frames = 0;
    uint32_t slot = 0;
    gfx::RenderGraph* graph = nullptr;
    std::unordered_map<const void*, ObjectKind> live;
    std::vector<LoggedCall> log;
};

// Whether two colour targets blend and mask alike (what a device without independent blending needs).
bool sameBlend(const gfx::BlendAttachment& a, const gfx::BlendAttachment& b);

// The bytes of a buffer's slice (slot f of a per-frame or indirect buffer; 0 otherwise).
uint8_t* sliceBytes(gfx::Buffer* buffer, uint32_t frameSlot);

// The recording back end behind a graph-side handle.
RecordingBackend* backendOf(gfx::RenderGraphNode* pass);

} // namespace gfxtest

#pragma once

// The graphics interface: the only way engine code reaches the device. Free functions over opaque
// handles; the back end linked into the program defines them (see corvane_link_backend). The
// graph-building operations marked below work on the shared model and are defined here, in ts_gfx,
// once for every back end.
//
// Calling order of a frame structure: createRenderGraph, setRenderGraph, stages, nodes and
// connections, compileRenderGraph, then pipelines and all-frames recordings. Each frame the stage
// callbacks begin, record, end and execute. To rebuild: waitIdle, setRenderGraph(null),
// destroyRenderGraph.

#include "gfx/GfxTypes.h"
#include "gfx/PixelFormat.h"
#include "gfx/RenderGraph.h"
#include "gfx/RenderGraphResources.h"

#include <cstdint>

namespace gfx
{

// ---- Device objects (back end). Creation never fails: every create returns a handle. -----------

// A buffer without memory; memory comes from allocateMemory.
Buffer* createBuffer(Device* dev, uint32_t usage, uint64_t size);
void destroyBuffer(Device* dev, Buffer* buffer);
// An image without memory, one sample per pixel, contents undefined.
Image* createImage(Device* dev, uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                   uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips);
void destroyImage(Device* dev, Image* image);
// A view over every level and layer, by the image's kind; depth aspect for PixelFormat::Depth.
ImageView* createImageView(Device* dev, Image* image);
void destroyImageView(Device* dev, ImageView* view);
Sampler* createSampler(Device* dev, const SamplerDesc* desc);
void destroySampler(Device* dev, Sampler* sampler);
ShaderModule* createShaderModule(Device* dev, uint64_t codeSize, const uint32_t* code);
void destroyShaderModule(Device* dev, ShaderModule* module);
// Memory for every listed buffer and image, bound to them. Per-frame buffers are host-visible and
// stay mapped.
MemoryBlock* allocateMemory(Device* dev, uint64_t bufferCount, Buffer* const* buffers, uint64_t imageCount,
                            Image* const* images);
// The buffers and images bound to the block are destroyed separately, before or after.
void freeMemory(Device* dev, MemoryBlock* block);
// drawCount IndirectDrawRecords per frame in flight, in host-visible memory of its own.
IndirectDrawBuffer* createIndirectDrawBuffer(Device* dev, uint64_t drawCount);
void destroyIndirectDrawBuffer(Device* dev, IndirectDrawBuffer* buffer);
// The instance-count word of the current frame's first record; record i's is i strides further.
uint32_t* getIndirectInstanceCounts(Device* dev, IndirectDrawBuffer* buffer);
// 32-bit words from one record's instance count to the next.
uint64_t getIndirectDrawStride();
// CPU address of the current frame's slice of a per-frame buffer.
void* getFrameData(Device* dev, Buffer* buffer);
// Alignment of records inside a buffer of that usage (uniform: the device's minimum offset alignment).
uint64_t getBufferAlignment(Device* dev, uint32_t usage);
// 0 when the device has no anisotropic filtering.
float getMaxSamplerAnisotropy(Device* dev);
// Whether shaders on the device can sample textures of the pixel format (block-compressed formats
// are optional: a device may lack ETC2, ASTC or BC).
bool canSampleFormat(Device* dev, uint32_t format);
// Whether the device has the DeviceFeature (and it is enabled).
bool hasDeviceFeature(Device* dev, uint32_t feature);
// Bindings of the dynamic types get dynamic-offset indices in record order.
DescriptorSetLayout* createDescriptorSetLayout(Device* dev, uint64_t count,
                                               const DescriptorBinding* bindings);
void destroyDescriptorSetLayout(Device* dev, DescriptorSetLayout* layout);
// Room for setCounts[i] sets of layouts[i], for every i.
DescriptorPool* createDescriptorPool(Device* dev, uint64_t layoutCount, const uint64_t* setCounts,
                                     DescriptorSetLayout* const* layouts);
// Also destroys every set allocated from the pool.
void destroyDescriptorPool(Device* dev, DescriptorPool* pool);
void allocateDescriptorSets(Device* dev, DescriptorPool* pool, DescriptorSetLayout* layout, uint64_t count,
                            DescriptorSet** out);
void updateDescriptorSets(Device* dev, DescriptorSet* set, uint64_t writeCount,
                          const DescriptorWrite* writes);
// Stamps the set with the current frame; frames in flight may still use it.
void releaseDescriptorSet(Device* dev, DescriptorSet* set);
bool isDescriptorSetReusable(Device* dev, DescriptorSet* set);
// Immediate copy, staged and submitted before it returns.
void uploadBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data);
// Copy as part of the current frame's commands, before the frame's graph runs.
void updateBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data);
// Immediate copy of mipCount x layerCount levels; level (m, l) is data[m * layerCount + l].
void uploadImage(Device* dev, Image* image, uint32_t mipCount, uint32_t layerCount,
                 const ImageData* const* data);

// ---- Frame submission (back end) ----------------------------------------------------------------

// Bit 0 of useCommandStreams: recordings are command streams instead of secondary command buffers.
RenderGraph* createRenderGraph(Queue* queue, uint32_t useCommandStreams);
// Destroys the graph with its stages, passes, graph textures, constants and compiled objects.
void destroyRenderGraph(Queue* queue, RenderGraph* graph);
// The graph the queue runs at every frame end; null detaches it.
void setRenderGraph(Queue* queue, RenderGraph* graph);
void waitIdle(Queue* queue);

// ---- Render-graph building (shared model, defined in ts_gfx) ------------------------------------

Stage* createStage(RenderGraph* graph);
// The function runs once per frame for the stage, on a worker thread.
void setStageCallback(Stage* stage, StageCallback function, void* user);
GraphicsPass* createGraphicsPass(Stage* stage, GraphicsPassDesc desc, uint32_t inputCount,
                                 const InputSlotDesc* inputs, uint32_t resourceOutputCount,
                                 const ResourceOutputDesc* resourceOutputs);
ComputePass* createComputePass(Stage* stage, uint32_t inputCount, const InputSlotDesc* inputs,
                               uint32_t resourceOutputCount, const ResourceOutputDesc* resourceOutputs);
RenderGraphNode* createGraphTexture(Stage* stage, uint32_t kind, uint32_t format, uint32_t width,
                                    uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips);
Attachment* createConstantColor(RenderGraph* graph, float r, float g, float b, float a);
Attachment* createConstantColorUint(RenderGraph* graph, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
// Appends an external target (made by the presenter) to the graph.
void addNode(RenderGraph* graph, RenderGraphNode* node);
void setInputAttachment(RenderGraphNode* node, uint32_t slot, Attachment* attachment);
Attachment* getOutputAttachment(RenderGraphNode* node, uint32_t index);
AttachmentDesc getAttachmentDesc(RenderGraphNode* node, uint32_t slot);
AttachmentImage getAttachmentImage(RenderGraphNode* node, uint32_t slot);

// Back end: analyses the finished graph and creates what it needs; once per graph.
// False (with an Error line) when the graph cannot be compiled, such as a graph with a cycle.
bool compileRenderGraph(RenderGraph* graph);

// ---- Pipelines and recording (back end) ---------------------------------------------------------

// Must follow compileRenderGraph.
GraphicsPipeline* createGraphicsPipeline(GraphicsPass* pass, GraphicsPipelineDesc desc,
                                         uint32_t setLayoutCount, const SetLayoutRef* setLayouts,
                                         ShaderPair shaders, VertexInputDesc vertexInput);
void destroyGraphicsPipeline(GraphicsPass* pass, GraphicsPipeline* pipeline);
// Keeps the pointer: record i applies before draw i of every later recordDraws with the pipeline.
void setDynamicStates(GraphicsPipeline* pipeline, const DynamicState* states);
// When localSizeX is not 0 the three sizes become specialisation constants 1, 2 and 3; the
// `constantCount` values of `constants` become constants 4, 5, ... (32-bit each) for the shader's own use.
ComputePipeline* createComputePipeline(ComputePass* pass, ShaderModule* shader,
                                       DescriptorSetLayout* const* layouts, uint32_t layoutCount,
                                       uint32_t localSizeX, uint32_t localSizeY, uint32_t localSizeZ,
                                       const uint32_t* constants = nullptr, uint32_t constantCount = 0);
void destroyComputePipeline(ComputePass* pass, ComputePipeline* pipeline);
// A list for the current frame, inside the pass's render pass.
CommandList* beginRecording(GraphicsPass* pass);
// Records once into one list per frame in flight (for recordings reused every frame).
CommandList* beginRecordingAllFrames(GraphicsPass* pass);
CommandList* beginComputeRecording(ComputePass* pass);
// drawCount indexed draws of one instance each; sets and dynamic offsets are taken in turn.
void recordDraws(GraphicsPipeline* pipeline, CommandList* list, uint64_t drawCount,
                 const uint32_t* indexCounts, Buffer* const* vertexBuffers, Buffer* const* indexBuffers,
                 DescriptorSet* const* sets, const uint32_t* dynamicOffsets, const uint32_t* firstIndices,
                 const uint32_t* vertexOffsets);
// Needs an all-frames list; the caller sets instance counts each frame via getIndirectInstanceCounts.
void recordIndirectDraws(GraphicsPipeline* pipeline, CommandList* list, uint64_t drawCount,
                         const uint32_t* indexCounts, Buffer* const* vertexBuffers,
                         Buffer* const* indexBuffers, DescriptorSet* const* sets,
                         const uint32_t* dynamicOffsets, IndirectDrawBuffer* indirectBuffer,
                         uint64_t firstRecord);
void recordDispatch(ComputePipeline* pipeline, CommandList* list, uint32_t groupsX, uint32_t groupsY,
                    uint32_t groupsZ, uint32_t setCount, DescriptorSet* const* sets,
                    uint32_t dynamicOffsetCount, const uint32_t* dynamicOffsets);
void endRecording(GraphicsPass* pass, CommandList* list);
void executeRecording(GraphicsPass* pass, CommandList* list);
void executeComputeRecording(ComputePass* pass, CommandList* list);
// Returns an all-frames recording's lists to the pass's stage.
void freeRecording(GraphicsPass* pass, CommandList* list);

} // namespace gfx

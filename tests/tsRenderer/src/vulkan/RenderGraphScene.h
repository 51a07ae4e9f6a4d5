/*
 * Builds a small two-stage render graph on the Vulkan test device and reads its result back.
 * TwoPassScene's constructor creates the graph and its two stages, feeds the second pass's output
 * to an external target and compiles the graph. It then makes the buffers, shaders, descriptor
 * sets and pipelines that the passes use. Each stage's callback gets a Drawing or Filling owned by
 * the scene as its user pointer and records that pass's work. The second pass samples the first
 * pass's image through a descriptor written from its input attachment's view. The destructor waits
 * for the queue and detaches the graph before destroying it and everything else.
 */
#pragma once

#include "VulkanReadBack.h"
#include "VulkanTestDevice.h"
#include "gfx/Gfx.h"
#include "vulkan/VulkanUtil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vktest
{

// Opens the file at its end so that tellg gives its size, sizes the vector to size / 4 words, then
// rewinds and reads them; any bytes past a multiple of 4 are left unread.
inline std::vector<uint32_t> readSpirv(const char* name)
{
    std::ifstream in(std::string(CORVANE_TEST_SHADER_DIR) + "/" + name, std::ios::binary | std::ios::ate);
    std::vector<uint32_t> words(static_cast<size_t>(in.tellg()) / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    return words;
}

// A pipeline of one colour attachment without blending, culling or depth, whose viewport is
// viewportWidth x height and whose scissor covers width x height.
inline gfx::GraphicsPipeline* makeTestPipeline(gfx::GraphicsPass* pass, gfx::ShaderPair shaders,
                                               uint32_t viewportWidth, uint32_t width, uint32_t height,
                                               uint32_t setCount, const gfx::SetLayoutRef* setLayouts,
                                               gfx::VertexInputDesc vertexInput)
{
    // With viewportWidth below width, the draw covers only the left part of the image while the
    // scissor still spans all of it; the first pass uses this to draw red into the left half only.
    const gfx::Viewport viewport{0, 0, float(viewportWidth), float(height), 0, 1};
    const gfx::Rect scissor{0, 0, width, height};
    const gfx::ViewportState viewportState{1, &viewport};
    const gfx::ScissorState scissorState{1, &scissor};
    const gfx::RasterState raster{
        gfx::PolygonMode::Fill, gfx::CullMode::None, 0, 0, 0, 0, 1.0f, false, false, false};
    const gfx::MultisampleState multisample{1, 0, nullptr, false, false, false};
    gfx::BlendAttachment attachment{};
    attachment.colorWriteMask = gfx::ColorWrite::All;
    const gfx::BlendState blend{1, &attachment, {0, 0, 0, 0}, 0, false};
    const gfx::GraphicsPipelineDesc desc{&viewportState, &scissorState, &raster, &multisample,
                                         nullptr,        &blend,        nullptr};
    return gfx::createGraphicsPipeline(pass, desc, setCount, setLayouts, shaders, vertexInput);
}

// How the first pass of the scene makes its image.
enum class FirstPass
{
    Draw,         // a one-frame recording of an indexed draw
    IndirectDraw, // an all-frames recording of an indirect draw, made once
    Compute,      // a compute pass fills a storage image with green in 8 x 8 work groups
};

// Two passes in two stages: the first clears its image to blue and draws red into the left half
// (or computes its image, see FirstPass), the second clears to black and draws the first pass's
// image, sampled, with red and blue exchanged. The second pass's image (of the given format) feeds
// the given external target.
class TwoPassScene
{
  public:
    // 32 x 24, both multiples of 8, so the compute fill's 8 x 8 work groups cover the image
    // exactly in 4 x 3 groups.
    static constexpr uint32_t width = 32;
    static constexpr uint32_t height = 24;

    TwoPassScene(TestDevice& device, uint32_t useCommandStreams, gfx::ExternalTarget* target,
                 uint32_t resultFormat = gfx::PixelFormat::R8G8B8A8Unorm,
                 FirstPass firstPass = FirstPass::Draw)
        : device(device)
    {
        gfx::Device* dev = device.dev();
        queue = device.graphics->queue;
        // The graph is attached to the queue at once; the destructor detaches it again before
        // destroying it.
        graph = gfx::createRenderGraph(queue, useCommandStreams);
        gfx::setRenderGraph(queue, graph);

        // One R8G8B8A8 colour attachment of 32 x 24; the second pass reuses this desc with its
        // format replaced by resultFormat.
        gfx::GraphicsPassDesc desc{1, {gfx::PixelFormat::R8G8B8A8Unorm}, width, height};
        gfx::Stage* first = gfx::createStage(graph);
        gfx::Attachment* firstImage = nullptr;
        if (firstPass == FirstPass::Compute)
        {
            // In compute mode the first pass has no colour attachment; it writes a storage image
            // of the same size, which becomes its output attachment.
            gfx::ResourceOutputDesc storage{};
            storage.kind = gfx::ResourceOutputKind::Image;
            storage.access = gfx::AccessKind::Write;
            storage.stages = gfx::ShaderStage::Compute;
            storage.image = {gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm, width, height, 1, 1};
            fill.pass = gfx::createComputePass(first, 0, nullptr, 1, &storage);
            gfx::setStageCallback(first, &Filling::record, &fill);
            firstImage = gfx::getOutputAttachment(fill.pass, 0);
        }
        else
        {
            draw.pass = gfx::createGraphicsPass(first, desc, 0, nullptr, 0, nullptr);
            // Input slot 0 of a graphics pass takes a constant colour, blue here; the second pass
            // gets black the same way.
            gfx::setInputAttachment(draw.pass, 0, gfx::createConstantColor(graph, 0, 0, 1, 1));
            gfx::setStageCallback(first, &Drawing::record, &draw);
            firstImage = gfx::getOutputAttachment(draw.pass, 0);
        }

        // The second pass has one extra input, a sampled image for the fragment stage, which takes
        // slot 1 after the constant colour.
        const gfx::InputSlotDesc sampled{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment,
                                         gfx::AccessKind::Read};
        gfx::Stage* second = gfx::createStage(graph);
        desc.formats[0] = resultFormat;
        swizzle.pass = gfx::createGraphicsPass(second, desc, 1, &sampled, 0, nullptr);
        gfx::setInputAttachment(swizzle.pass, 0, gfx::createConstantColor(graph, 0, 0, 0, 1));
        gfx::setInputAttachment(swizzle.pass, 1, firstImage);
        gfx::setStageCallback(second, &Drawing::record, &swizzle);

        // The external target is a node of the graph, and its slot 0 takes the second pass's
        // image.
        gfx::addNode(graph, target);
        gfx::setInputAttachment(target, 0, gfx::getOutputAttachment(swizzle.pass, 0));
        compiled = gfx::compileRenderGraph(graph);

        // Three indices of one triangle; the vertex shader needs no attributes.
        const uint32_t indices[3] = {0, 1, 2};
        // Only the index buffer is filled; the vertex buffer is bound, but the vertex shader takes
        // no attributes.
        buffers[0] =
            gfx::createBuffer(dev, gfx::BufferUsage::Index | gfx::BufferUsage::TransferDst, sizeof(indices));
        buffers[1] = gfx::createBuffer(dev, gfx::BufferUsage::Vertex | gfx::BufferUsage::TransferDst, 16);
        // Both buffers share one allocation, which the destructor frees after the buffers.
        memory = gfx::allocateMemory(dev, 2, buffers, 0, nullptr);
        gfx::uploadBuffer(dev, buffers[0], 0, sizeof(indices), indices);
        for (Drawing* drawing : {&draw, &swizzle})
        {
            drawing->device = dev;
            drawing->indexBuffer = buffers[0];
            drawing->vertexBuffer = buffers[1];
        }

        // All four shader modules are loaded whatever the first pass is, and the destructor
        // destroys all four.
        std::vector<uint32_t> code = readSpirv("fullscreen.vert.spv");
        vertex = gfx::createShaderModule(dev, code.size() * 4, code.data());
        code = readSpirv("red.frag.spv");
        red = gfx::createShaderModule(dev, code.size() * 4, code.data());
        code = readSpirv("swizzle.frag.spv");
        swizzled = gfx::createShaderModule(dev, code.size() * 4, code.data());
        code = readSpirv("fill.comp.spv");
        filler = gfx::createShaderModule(dev, code.size() * 4, code.data());

        const gfx::DescriptorBinding binding{gfx::DescriptorType::CombinedImageSampler,
                                             gfx::ShaderStage::Fragment, 1, 0, gfx::AccessKind::Read};
        layout = gfx::createDescriptorSetLayout(dev, 1, &binding);
        // A pool of exactly one set, the second pass's; the red draw binds no set, so draw.set
        // stays null.
        const uint64_t setCount = 1;
        pool = gfx::createDescriptorPool(dev, 1, &setCount, &layout);
        gfx::allocateDescriptorSets(dev, pool, layout, 1, &swizzle.set);
        gfx::SamplerDesc samplerDesc{};
        samplerDesc.addressModeU = samplerDesc.addressModeV = samplerDesc.addressModeW =
            gfx::AddressMode::ClampToEdge;
        samplerDesc.maxLod = 1.0f;
        sampler = gfx::createSampler(dev, &samplerDesc);
        // Slot 1 of the second pass is the first pass's image, so this view is what the swizzle
        // shader samples.
        gfx::ImageView* source = gfx::getAttachmentDesc(swizzle.pass, 1).image.view;
        gfx::DescriptorWrite write{nullptr, &sampler, &source, 1, 0, 0, nullptr, nullptr};
        gfx::updateDescriptorSets(dev, swizzle.set, 1, &write);

        if (firstPass == FirstPass::Compute)
        {
            // The compute fill gets its own layout and pool for one storage image, written from
            // the view of its output attachment.
            const gfx::DescriptorBinding storageBinding{
                gfx::DescriptorType::StorageImage, gfx::ShaderStage::Compute, 1, 0, gfx::AccessKind::Write};
            storageLayout = gfx::createDescriptorSetLayout(dev, 1, &storageBinding);
            storagePool = gfx::createDescriptorPool(dev, 1, &setCount, &storageLayout);
            gfx::allocateDescriptorSets(dev, storagePool, storageLayout, 1, &fill.set);
            gfx::ImageView* storageView = gfx::getAttachmentDesc(fill.pass, 0).image.view;
            gfx::DescriptorWrite storageWrite{nullptr, nullptr, &storageView, 1, 0, 0, nullptr, nullptr};
            gfx::updateDescriptorSets(dev, fill.set, 1, &storageWrite);
            // The 8 x 8 x 1 group size matches Filling::record, which dispatches width / 8 by
            // height / 8 groups.
            fill.pipeline = gfx::createComputePipeline(fill.pass, filler, &storageLayout, 1, 8, 8, 1);
        }
        else
        {
            // The viewport is half the width, 16 pixels, so red covers only the left half and the
            // rest keeps the blue clear.
            draw.pipeline = makePipeline(draw.pass, red, width / 2, 0, nullptr);
        }
        // Indirect mode records its draw once into a list for all frames, with an indirect buffer
        // of one entry; Drawing::record later only sets that entry's instance count and runs the
        // list.
        if (firstPass == FirstPass::IndirectDraw)
        {
            const uint32_t indexCount = 3;
            draw.indirect = gfx::createIndirectDrawBuffer(dev, 1);
            draw.allFrames = gfx::beginRecordingAllFrames(draw.pass);
            gfx::recordIndirectDraws(draw.pipeline, draw.allFrames, 1, &indexCount, &draw.vertexBuffer,
                                     &draw.indexBuffer, &draw.set, nullptr, draw.indirect, 0);
            gfx::endRecording(draw.pass, draw.allFrames);
        }
        const gfx::SetLayoutRef setLayout{layout, 0};
        // The swizzle pass draws over the full width and binds the sampler's set.
        swizzle.pipeline = makePipeline(swizzle.pass, swizzled, width, 1, &setLayout);
    }

    ~TwoPassScene()
    {
        gfx::Device* dev = device.dev();
        // Waiting first makes sure no queued work still uses the objects destroyed below. Objects
        // made by only one first-pass mode are checked for null; in compute mode draw.pass is
        // null, so its pipeline is skipped.
        gfx::waitIdle(queue);
        // The all-frames recording is freed before the pipeline it was recorded with.
        if (draw.allFrames)
            gfx::freeRecording(draw.pass, draw.allFrames);
        if (draw.indirect)
            gfx::destroyIndirectDrawBuffer(dev, draw.indirect);
        if (draw.pass)
            gfx::destroyGraphicsPipeline(draw.pass, draw.pipeline);
        if (fill.pass)
            gfx::destroyComputePipeline(fill.pass, fill.pipeline);
        gfx::destroyGraphicsPipeline(swizzle.pass, swizzle.pipeline);
        gfx::setRenderGraph(queue, nullptr);
        gfx::destroyRenderGraph(queue, graph);
        gfx::destroyDescriptorPool(dev, pool);
        gfx::destroyDescriptorSetLayout(dev, layout);
        if (storagePool)
            gfx::destroyDescriptorPool(dev, storagePool);
        if (storageLayout)
            gfx::destroyDescriptorSetLayout(dev, storageLayout);
        gfx::destroySampler(dev, sampler);
        for (gfx::ShaderModule* module : {vertex, red, swizzled, filler})
            gfx::destroyShaderModule(dev, module);
        for (gfx::Buffer* buffer : buffers)
            gfx::destroyBuffer(dev, buffer);
        gfx::freeMemory(dev, memory);
    }

    // The second pass's image after the frames so far, as RGBA bytes.
    std::vector<uint8_t> readResult()
    {
        // 32 x 24 pixels at 4 bytes each, 3072 bytes, first row first.
        return readColorAttachment(device, gfx::getAttachmentImage(swizzle.pass, 0).view, width, height);
    }

    // Per-pass data handed to a stage callback as a raw pointer. The graph keeps the address of
    // draw, swizzle or fill, so the scene must stay where it was constructed for as long as the
    // graph lives.
    struct Drawing
    {
        gfx::GraphicsPass* pass = nullptr;
        gfx::GraphicsPipeline* pipeline = nullptr;
        gfx::DescriptorSet* set = nullptr;
        gfx::Buffer* indexBuffer = nullptr;
        gfx::Buffer* vertexBuffer = nullptr;
        gfx::Device* device = nullptr;
        gfx::IndirectDrawBuffer* indirect = nullptr;
        gfx::CommandList* allFrames = nullptr;

        static void record(void* user)
        {
            auto* self = static_cast<Drawing*>(user);
            // An all-frames recording means indirect mode: each call sets the instance count to 1
            // through getIndirectInstanceCounts before running the stored list.
            if (self->allFrames)
            {
                gfx::getIndirectInstanceCounts(self->device, self->indirect)[0] = 1;
                gfx::executeRecording(self->pass, self->allFrames);
                return;
            }
            // Otherwise every call records a fresh list with one draw of three indices and
            // executes it.
            const uint32_t indexCount = 3;
            gfx::CommandList* list = gfx::beginRecording(self->pass);
            gfx::recordDraws(self->pipeline, list, 1, &indexCount, &self->vertexBuffer, &self->indexBuffer,
                             &self->set, nullptr, nullptr, nullptr);
            gfx::endRecording(self->pass, list);
            gfx::executeRecording(self->pass, list);
        }
    };

    struct Filling
    {
        gfx::ComputePass* pass = nullptr;
        gfx::ComputePipeline* pipeline = nullptr;
        gfx::DescriptorSet* set = nullptr;

        static void record(void* user)
        {
            auto* self = static_cast<Filling*>(user);
            gfx::CommandList* list = gfx::beginComputeRecording(self->pass);
            // 4 x 3 groups of 8 x 8 cover the 32 x 24 image.
            gfx::recordDispatch(self->pipeline, list, width / 8, height / 8, 1, 1, &self->set, 0, nullptr);
            gfx::executeComputeRecording(self->pass, list);
        }
    };

    TestDevice& device;
    gfx::Queue* queue = nullptr;
    gfx::RenderGraph* graph = nullptr;
    // Holds what compileRenderGraph returned.
    bool compiled = false;
    Drawing draw;
    Drawing swizzle;
    Filling fill;

  private:
    // Every pipeline here takes no vertex attributes and draws triangle lists; the scissor is
    // always the whole image, and only the viewport width varies.
    gfx::GraphicsPipeline* makePipeline(gfx::GraphicsPass* pass, gfx::ShaderModule* fragment,
                                        uint32_t viewportWidth, uint32_t setCount,
                                        const gfx::SetLayoutRef* setLayouts)
    {
        const gfx::VertexInputDesc vertexInput{0, nullptr, gfx::Topology::TriangleList};
        return makeTestPipeline(pass, {vertex, fragment}, viewportWidth, width, height, setCount, setLayouts,
                                vertexInput);
    }

    gfx::Buffer* buffers[2] = {};
    gfx::MemoryBlock* memory = nullptr;
    gfx::ShaderModule* vertex = nullptr;
    gfx::ShaderModule* red = nullptr;
    gfx::ShaderModule* swizzled = nullptr;
    gfx::ShaderModule* filler = nullptr;
    gfx::DescriptorSetLayout* storageLayout = nullptr;
    gfx::DescriptorPool* storagePool = nullptr;
    gfx::DescriptorSetLayout* layout = nullptr;
    gfx::DescriptorPool* pool = nullptr;
    gfx::Sampler* sampler = nullptr;
};

} // namespace vktest

/*
 * Runs one frame graph containing every shape on a real device, once per way of recording, and
 * checks the pixels the last pass composes. GraphShapes builds the stages and passes and compiles
 * the graph. Only after that does it create buffers, shaders, descriptor sets and pipelines, since
 * they use the attachment images and buffer values the compiled graph exposes. In the all-frames
 * ways it also records each draw once up front. Each stage's callback is a StageWork that records
 * its dispatches and then its draws. The test runs five frames, reads back the composed image,
 * saves it as a PNG and samples three columns in each of eight bands.
 */
#include "RenderGraphScene.h"
#include "support/PngFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

// The graph shapes the render pipelines build, in one frame graph run on the device under the
// validation layer with synchronization validation, in every way of recording:
// - stage "compute": a compute pass writes a storage buffer; another clears a uint storage image from
//   a constant and increments its left half in place;
// - stage "geometry": a pass with two colour outputs and a depth attachment cleared to 1.0 reads the
//   buffer as a storage input in its fragment shader, and writes the left half of a storage-image
//   output cleared from a float constant; a second pass takes the depth on and tests a depth ramp
//   against it;
// - stage "levels": four passes clear (and one draws into) the mips and layers of a graph texture;
// - stage "sample": a pass samples the second pass's colour;
// - stage "overwrite": the next stage loads that same colour and draws over part of it;
// - stage "compose": every result is sampled (or read as a storage image) into one image, band by band.
namespace
{

// Width and height of the square images. Compute dispatches use size / 8 = 2 groups per axis, and
// partial draws use size / 4 = 4 pixels of width.
constexpr uint32_t size = 16;

// Two choices crossed. The first is command streams or secondary command buffers, passed to
// createRenderGraph as 1 or 0. The second is recording every frame, or recording once for all
// frames through indirect draws made in recordOnce.
enum class Way
{
    SecondariesPerFrame,
    StreamsPerFrame,
    SecondariesAllFrames,
    StreamsAllFrames,
};

// Gives each parameter its test-name suffix, which the test also uses as the PNG file name; the
// empty string comes back only for a value outside the four.
std::string wayName(const ::testing::TestParamInfo<Way>& info)
{
    switch (info.param)
    {
    case Way::SecondariesPerFrame:
        return "SecondaryCommandBuffers";
    case Way::StreamsPerFrame:
        return "CommandStreams";
    case Way::SecondariesAllFrames:
        return "AllFramesSecondaryCommandBuffers";
    case Way::StreamsAllFrames:
        return "AllFramesCommandStreams";
    }
    return "";
}

bool usesStreams(Way way)
{
    return way == Way::StreamsPerFrame || way == Way::StreamsAllFrames;
}

bool recordsAllFrames(Way way)
{
    return way == Way::SecondariesAllFrames || way == Way::StreamsAllFrames;
}

gfx::ResourceOutputDesc storageImageOutput(uint32_t format, uint32_t access, uint32_t stages)
{
    gfx::ResourceOutputDesc desc{};
    desc.kind = gfx::ResourceOutputKind::Image;
    desc.access = access;
    desc.stages = stages;
    desc.image = {gfx::ImageKind::Image2D, format, size, size, 1, 1};
    return desc;
}

// One draw of the full-viewport triangle in a pass, recorded for the current frame or once for all.
struct Draw
{
    gfx::GraphicsPass* pass = nullptr;
    gfx::GraphicsPipeline* pipeline = nullptr;
    gfx::DescriptorSet* set = nullptr;
    gfx::IndirectDrawBuffer* indirect = nullptr;
    // Set only in the all-frames ways; record then replays this list instead of recording a new
    // one.
    gfx::CommandList* allFrames = nullptr;
};

// One dispatch in a compute pass.
struct Dispatch
{
    gfx::ComputePass* pass = nullptr;
    gfx::ComputePipeline* pipeline = nullptr;
    gfx::DescriptorSet* set = nullptr;
    // Group count in both x and y.
    uint32_t groups = 1;
};

// What a stage's callback records.
struct StageWork
{
    // Filled in by makeBuffers, together with the two buffers.
    gfx::Device* device = nullptr;
    gfx::Buffer* vertexBuffer = nullptr;
    gfx::Buffer* indexBuffer = nullptr;
    std::vector<Draw*> draws;
    std::vector<Dispatch*> dispatches;

    // Called by the graph with the StageWork registered in addWork as user. Dispatches are
    // recorded before draws and in the order addWork was given, so in the compute stage
    // bufferWrite comes before increment.
    static void record(void* user)
    {
        auto* self = static_cast<StageWork*>(user);
        for (Dispatch* dispatch : self->dispatches)
        {
            gfx::CommandList* list = gfx::beginComputeRecording(dispatch->pass);
            gfx::recordDispatch(dispatch->pipeline, list, dispatch->groups, dispatch->groups, 1, 1,
                                &dispatch->set, 0, nullptr);
            gfx::executeComputeRecording(dispatch->pass, list);
        }
        // Each draw is the single triangle of indices 0, 1 and 2 uploaded in makeBuffers.
        const uint32_t indexCount = 3;
        for (Draw* draw : self->draws)
        {
            // An all-frames draw was recorded once in recordOnce against its indirect buffer. This
            // frame only sets that buffer's first instance count to 1 and runs the stored list.
            if (draw->allFrames)
            {
                gfx::getIndirectInstanceCounts(self->device, draw->indirect)[0] = 1;
                gfx::executeRecording(draw->pass, draw->allFrames);
                continue;
            }
            // Otherwise a fresh list is made each frame: begin, record, end, then execute.
            gfx::CommandList* list = gfx::beginRecording(draw->pass);
            gfx::recordDraws(draw->pipeline, list, 1, &indexCount, &self->vertexBuffer, &self->indexBuffer,
                             &draw->set, nullptr, nullptr, nullptr);
            gfx::endRecording(draw->pass, list);
            gfx::executeRecording(draw->pass, list);
        }
    }
};

class GraphShapes
{
  public:
    // The graph is installed on the queue, built and compiled before anything else, because every
    // later step reads compiled attachment images. A failed compile returns early with compiled
    // still false, and the destructor's null checks skip whatever was never made.
    GraphShapes(vktest::TestDevice& device, Way way, gfx::ExternalTarget* target) : device(device), way(way)
    {
        dev = device.dev();
        queue = device.graphics->queue;
        graph = gfx::createRenderGraph(queue, usesStreams(way) ? 1 : 0);
        gfx::setRenderGraph(queue, graph);
        buildGraph(target);
        compiled = gfx::compileRenderGraph(graph);
        if (!compiled)
            return;
        makeBuffers();
        makeShaders();
        makeSetsAndPipelines();
        // Only the all-frames ways pre-record; in the others allFrames stays null and record takes
        // the per-frame path.
        if (recordsAllFrames(way))
            for (Draw* draw : {&geometry, &depthTest, &levelDraw, &sampler, &overwrite, &compose})
                recordOnce(*draw);
    }

    // Waits for the queue to go idle before freeing anything the frames used. Recordings, indirect
    // buffers and pipelines are freed through their pass while the graph still exists. The graph
    // is detached from the queue before it is destroyed, pools go before their layouts, and the
    // buffers go before the memory block they share.
    ~GraphShapes()
    {
        gfx::waitIdle(queue);
        for (Draw* draw : {&geometry, &depthTest, &levelDraw, &sampler, &overwrite, &compose})
        {
            if (draw->allFrames)
                gfx::freeRecording(draw->pass, draw->allFrames);
            if (draw->indirect)
                gfx::destroyIndirectDrawBuffer(dev, draw->indirect);
            if (draw->pipeline)
                gfx::destroyGraphicsPipeline(draw->pass, draw->pipeline);
        }
        for (Dispatch* dispatch : {&bufferWrite, &increment})
            if (dispatch->pipeline)
                gfx::destroyComputePipeline(dispatch->pass, dispatch->pipeline);
        gfx::setRenderGraph(queue, nullptr);
        gfx::destroyRenderGraph(queue, graph);
        for (gfx::DescriptorPool* pool : pools)
            gfx::destroyDescriptorPool(dev, pool);
        for (gfx::DescriptorSetLayout* layout : layouts)
            gfx::destroyDescriptorSetLayout(dev, layout);
        if (samplerObject)
            gfx::destroySampler(dev, samplerObject);
        for (gfx::ShaderModule* module : modules)
            gfx::destroyShaderModule(dev, module);
        for (gfx::Buffer* buffer : buffers)
            gfx::destroyBuffer(dev, buffer);
        if (memory)
            gfx::freeMemory(dev, memory);
    }

    std::vector<uint8_t> readComposed()
    {
        // Reads the compose pass's attachment 0 back as size × size pixels.
        return vktest::readColorAttachment(device, gfx::getAttachmentImage(compose.pass, 0).view, size, size);
    }

    bool compiled = false;

  private:
    void buildGraph(gfx::ExternalTarget* target)
    {
        using namespace gfx;
        const InputSlotDesc sampled{SlotKind::SampledImage, ShaderStage::Fragment, AccessKind::Read};
        // One constant shared by every attachment slot that starts cleared to opaque black.
        Attachment* opaqueBlack = createConstantColor(graph, 0, 0, 0, 1);

        // Stage "compute".
        Stage* computeStage = createStage(graph);
        ResourceOutputDesc bufferOutput{};
        bufferOutput.kind = ResourceOutputKind::Buffer;
        bufferOutput.access = AccessKind::Write;
        bufferOutput.stages = ShaderStage::Compute;
        // 16 bytes, written by the compute shader and read by the geometry pass's fragment shader.
        bufferOutput.size = 16;
        bufferWrite.pass = createComputePass(computeStage, 0, nullptr, 1, &bufferOutput);
        const ResourceOutputDesc counter =
            storageImageOutput(PixelFormat::R32Uint, AccessKind::ReadWrite, ShaderStage::Compute);
        increment.pass = createComputePass(computeStage, 0, nullptr, 1, &counter);
        increment.groups = size / 8;
        // The uint constant on the counter image's output slot clears it to 7 when the pass
        // starts; the increment shader then reads and writes it in place.
        setInputAttachment(increment.pass, 0, createConstantColorUint(graph, 7, 0, 0, 0));
        // One callback records both dispatches, bufferWrite first.
        addWork(computeStage, {}, {&bufferWrite, &increment});

        // Stage "geometry": slots 0 to 2 the attachments, 3 the storage image, 4 the buffer input.
        Stage* geometryStage = createStage(graph);
        const GraphicsPassDesc geometryDesc{
            3, {PixelFormat::R8G8B8A8Unorm, PixelFormat::R16G16B16A16Float, PixelFormat::Depth}, size, size};
        const InputSlotDesc bufferInput{SlotKind::StorageBuffer, ShaderStage::Fragment, AccessKind::Read};
        const ResourceOutputDesc marks =
            storageImageOutput(PixelFormat::R8G8B8A8Unorm, AccessKind::Write, ShaderStage::Fragment);
        geometry.pass = createGraphicsPass(geometryStage, geometryDesc, 1, &bufferInput, 1, &marks);
        setInputAttachment(geometry.pass, 0, opaqueBlack);
        // Slot 1 starts as transparent black, slot 2 is the depth cleared to 1.0 as the first
        // expected band states, and slot 3 is the storage image cleared to opaque blue.
        setInputAttachment(geometry.pass, 1, createConstantColor(graph, 0, 0, 0, 0));
        setInputAttachment(geometry.pass, 2, createConstantColor(graph, 1, 0, 0, 0));
        setInputAttachment(geometry.pass, 3, createConstantColor(graph, 0, 0, 1, 1));
        // Slot 4 takes the compute pass's buffer, which orders the compute stage's write before
        // this fragment read.
        setInputAttachment(geometry.pass, 4, getOutputAttachment(bufferWrite.pass, 0));
        const GraphicsPassDesc depthTestDesc{2, {PixelFormat::R8G8B8A8Unorm, PixelFormat::Depth}, size, size};
        depthTest.pass = createGraphicsPass(geometryStage, depthTestDesc, 0, nullptr, 0, nullptr);
        setInputAttachment(depthTest.pass, 0, opaqueBlack);
        // depthTest's depth slot takes geometry's depth output, so it loads the values geometry
        // wrote instead of clearing.
        setInputAttachment(depthTest.pass, 1, getOutputAttachment(geometry.pass, 2));
        addWork(geometryStage, {&geometry, &depthTest}, {});

        // Stage "levels": slot s of the texture is layer s / 2, mip s % 2.
        Stage* levelsStage = createStage(graph);
        const float levelColours[4][3] = {{1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
        GraphicsPass* levelPasses[4];
        for (uint32_t s = 0; s < 4; ++s)
        {
            // Odd slots are mip 1, at half the size: 8 × 8.
            const uint32_t levelSize = s % 2 == 0 ? size : size / 2;
            const GraphicsPassDesc desc{1, {PixelFormat::R8G8B8A8Unorm}, levelSize, levelSize};
            levelPasses[s] = createGraphicsPass(levelsStage, desc, 0, nullptr, 0, nullptr);
            setInputAttachment(
                levelPasses[s], 0,
                createConstantColor(graph, levelColours[s][0], levelColours[s][1], levelColours[s][2], 1));
        }
        // Only the last level pass, layer 1 mip 1 (cleared black), gets a draw; the other three
        // levels keep their clear colours.
        levelDraw.pass = levelPasses[3];
        levels = createGraphTexture(levelsStage, ImageKind::Image2D, PixelFormat::R8G8B8A8Unorm, size, size,
                                    1, 2, 2);
        for (uint32_t s = 0; s < 4; ++s)
            setInputAttachment(levels, s, getOutputAttachment(levelPasses[s], 0));
        addWork(levelsStage, {&levelDraw}, {});

        // Stages "sample" and "overwrite": one attachment sampled, then loaded and drawn over.
        Stage* sampleStage = createStage(graph);
        sampler.pass =
            createGraphicsPass(sampleStage, GraphicsPassDesc{1, {PixelFormat::R8G8B8A8Unorm}, size, size}, 1,
                               &sampled, 0, nullptr);
        setInputAttachment(sampler.pass, 0, opaqueBlack);
        // Slot 1, the first extra input, samples depthTest's colour, in a stage that runs before
        // the overwrite.
        setInputAttachment(sampler.pass, 1, getOutputAttachment(depthTest.pass, 0));
        addWork(sampleStage, {&sampler}, {});
        Stage* overwriteStage = createStage(graph);
        overwrite.pass =
            createGraphicsPass(overwriteStage, GraphicsPassDesc{1, {PixelFormat::R8G8B8A8Unorm}, size, size},
                               0, nullptr, 0, nullptr);
        // overwrite loads the same colour output into its slot 0 and draws over a quarter of it.
        // Compose's slot 1 therefore sees the overwritten image, while the sampler's output shows
        // the colour from before.
        setInputAttachment(overwrite.pass, 0, getOutputAttachment(depthTest.pass, 0));
        addWork(overwriteStage, {&overwrite}, {});

        // Stage "compose": slot 0 the result, 1 to 6 sampled, 7 the counters as a storage image.
        Stage* composeStage = createStage(graph);
        // Six sampled slots, then a storage-image read for the counters; with the attachment at
        // slot 0 they become slots 1 to 7.
        std::vector<InputSlotDesc> inputs(6, sampled);
        inputs.push_back({SlotKind::StorageImage, ShaderStage::Fragment, AccessKind::Read});
        compose.pass =
            createGraphicsPass(composeStage, GraphicsPassDesc{1, {PixelFormat::R8G8B8A8Unorm}, size, size},
                               uint32_t(inputs.size()), inputs.data(), 0, nullptr);
        setInputAttachment(compose.pass, 0, opaqueBlack);
        setInputAttachment(compose.pass, 1, getOutputAttachment(overwrite.pass, 0));
        setInputAttachment(compose.pass, 2, getOutputAttachment(sampler.pass, 0));
        setInputAttachment(compose.pass, 3, getOutputAttachment(geometry.pass, 0));
        setInputAttachment(compose.pass, 4, getOutputAttachment(geometry.pass, 1));
        // Slot 3 of geometry is its storage-image output, read here as a sampled image.
        setInputAttachment(compose.pass, 5, getOutputAttachment(geometry.pass, 3));
        setInputAttachment(compose.pass, 6, getOutputAttachment(levels, 0));
        setInputAttachment(compose.pass, 7, getOutputAttachment(increment.pass, 0));
        addWork(composeStage, {&compose}, {});

        // The external target becomes a node, and its slot 0 takes the composed image.
        addNode(graph, target);
        setInputAttachment(target, 0, getOutputAttachment(compose.pass, 0));
    }

    void addWork(gfx::Stage* stage, std::vector<Draw*> draws, std::vector<Dispatch*> dispatches)
    {
        // Each StageWork sits behind a unique_ptr, so the pointer handed to setStageCallback stays
        // valid as the vector grows for later stages.
        work.push_back(std::make_unique<StageWork>());
        work.back()->draws = std::move(draws);
        work.back()->dispatches = std::move(dispatches);
        gfx::setStageCallback(stage, &StageWork::record, work.back().get());
    }

    void makeBuffers()
    {
        const uint32_t indices[3] = {0, 1, 2};
        buffers.push_back(
            gfx::createBuffer(dev, gfx::BufferUsage::Index | gfx::BufferUsage::TransferDst, sizeof(indices)));
        // The vertex shaders need no attributes; the draw still binds a vertex buffer.
        buffers.push_back(
            gfx::createBuffer(dev, gfx::BufferUsage::Vertex | gfx::BufferUsage::TransferDst, 16));
        // One memory block backs both buffers; only the index buffer gets data.
        memory = gfx::allocateMemory(dev, 2, buffers.data(), 0, nullptr);
        gfx::uploadBuffer(dev, buffers[0], 0, sizeof(indices), indices);
        // Runs after buildGraph has created every StageWork; record reads these fields every
        // frame.
        for (auto& stage : work)
        {
            stage->device = dev;
            stage->indexBuffer = buffers[0];
            stage->vertexBuffer = buffers[1];
        }
    }

    gfx::ShaderModule* shader(const char* name)
    {
        const std::vector<uint32_t> code = vktest::readSpirv(name);
        // readSpirv returns 32-bit words, so the byte size is four times the word count.
        modules.push_back(gfx::createShaderModule(dev, code.size() * 4, code.data()));
        return modules.back();
    }

    void makeShaders()
    {
        fullscreen = shader("fullscreen.vert.spv");
        depthHalf = shader("depth_half.vert.spv");
        depthRamp = shader("depth_ramp.vert.spv");
        red = shader("red.frag.spv");
        green = shader("green.frag.spv");
        swizzle = shader("swizzle.frag.spv");
        geometryShader = shader("geometry.frag.spv");
        composeShader = shader("compose.frag.spv");
        writeBuffer = shader("write_buffer.comp.spv");
        incrementShader = shader("increment.comp.spv");
    }

    // A set of one layout of its own, filled by the writes (binding i of the layout is write i).
    gfx::DescriptorSet* makeSet(const std::vector<gfx::DescriptorBinding>& bindings,
                                const std::vector<gfx::DescriptorWrite>& writes,
                                gfx::DescriptorSetLayout** layout)
    {
        *layout = gfx::createDescriptorSetLayout(dev, bindings.size(), bindings.data());
        // The layout is owned by layouts and freed in the destructor; the caller's pointer is
        // overwritten by the next makeSet call.
        layouts.push_back(*layout);
        const uint64_t count = 1;
        // One pool per set, sized for this one layout and a single set.
        pools.push_back(gfx::createDescriptorPool(dev, 1, &count, layout));
        gfx::DescriptorSet* set = nullptr;
        gfx::allocateDescriptorSets(dev, pools.back(), *layout, 1, &set);
        gfx::updateDescriptorSets(dev, set, writes.size(), writes.data());
        return set;
    }

    gfx::GraphicsPipeline* pipeline(gfx::GraphicsPass* pass, gfx::ShaderModule* vertex,
                                    gfx::ShaderModule* fragment, uint32_t colourCount, uint32_t viewportWidth,
                                    bool depthTest, bool depthWrite, gfx::DescriptorSetLayout* layout)
    {
        // Height comes from the pass's attachment 0 and width from the caller. A width of size / 4
        // therefore limits the triangle to the left quarter of a 16-pixel image, or the left half
        // of an 8-pixel mip.
        const uint32_t height = gfx::getAttachmentImage(pass, 0).height;
        const gfx::Viewport viewport{0, 0, float(viewportWidth), float(height), 0, 1};
        const gfx::Rect scissor{0, 0, viewportWidth, height};
        const gfx::ViewportState viewportState{1, &viewport};
        const gfx::ScissorState scissorState{1, &scissor};
        const gfx::RasterState raster{
            gfx::PolygonMode::Fill, gfx::CullMode::None, 0, 0, 0, 0, 1.0f, false, false, false};
        const gfx::MultisampleState multisample{1, 0, nullptr, false, false, false};
        // One blend state per colour output, with depth not counted: geometry has two colour
        // outputs among its three attachments.
        std::vector<gfx::BlendAttachment> attachments(colourCount);
        for (gfx::BlendAttachment& attachment : attachments)
            attachment.colorWriteMask = gfx::ColorWrite::All;
        const gfx::BlendState blend{colourCount, attachments.data(), {0, 0, 0, 0}, 0, false};
        gfx::DepthStencilState depth{};
        // A fragment passes the depth test only where its depth is below the stored value.
        // Geometry's depth cleared to 1.0 therefore lets its 0.5 through, and depthTest, with
        // writes off, keeps only the part of its ramp below that.
        depth.depthCompareOp = gfx::CompareOp::Less;
        depth.depthTestEnable = depthTest;
        depth.depthWriteEnable = depthWrite;
        const gfx::GraphicsPipelineDesc desc{&viewportState, &scissorState, &raster, &multisample,
                                             &depth,         &blend,        nullptr};
        const gfx::SetLayoutRef set{layout, 0};
        const gfx::VertexInputDesc vertexInput{0, nullptr, gfx::Topology::TriangleList};
        // A null layout means the pipeline takes no set.
        return gfx::createGraphicsPipeline(pass, desc, layout ? 1 : 0, &set, {vertex, fragment}, vertexInput);
    }

    void makeSetsAndPipelines()
    {
        namespace DescriptorType = gfx::DescriptorType;
        namespace ShaderStage = gfx::ShaderStage;
        gfx::SamplerDesc samplerDesc{};
        samplerDesc.addressModeU = samplerDesc.addressModeV = samplerDesc.addressModeW =
            gfx::AddressMode::ClampToEdge;
        // A maxLod of 1 keeps mip 1 of the levels texture reachable when sampling.
        samplerDesc.maxLod = 1.0f;
        samplerObject = gfx::createSampler(dev, &samplerDesc);
        gfx::DescriptorSetLayout* layout = nullptr;

        // The buffer the compute pass writes, as the geometry pass's input sees it.
        const gfx::BufferValue values = gfx::getAttachmentDesc(geometry.pass, 4).buffer;
        const uint64_t valuesOffset = values.offset;
        const uint64_t valuesRange = values.size;
        bufferWrite.set =
            makeSet({{DescriptorType::StorageBuffer, ShaderStage::Compute, 1, 0, gfx::AccessKind::Write}},
                    {{&values.buffer, nullptr, nullptr, 1, 0, 0, &valuesOffset, &valuesRange}}, &layout);
        bufferWrite.pipeline = gfx::createComputePipeline(bufferWrite.pass, writeBuffer, &layout, 1, 0, 0, 0);

        // The counter image as the increment pass's slot 0 sees it.
        gfx::ImageView* counts = gfx::getAttachmentImage(increment.pass, 0).view;
        increment.set =
            makeSet({{DescriptorType::StorageImage, ShaderStage::Compute, 1, 0, gfx::AccessKind::ReadWrite}},
                    {{nullptr, nullptr, &counts, 1, 0, 0, nullptr, nullptr}}, &layout);
        increment.pipeline = gfx::createComputePipeline(increment.pass, incrementShader, &layout, 1, 0, 0, 0);

        gfx::ImageView* marks = gfx::getAttachmentImage(geometry.pass, 3).view;
        geometry.set =
            makeSet({{DescriptorType::StorageBuffer, ShaderStage::Fragment, 1, 0, gfx::AccessKind::Read},
                     {DescriptorType::StorageImage, ShaderStage::Fragment, 1, 1, gfx::AccessKind::Write}},
                    {{&values.buffer, nullptr, nullptr, 1, 0, 0, &valuesOffset, &valuesRange},
                     {nullptr, nullptr, &marks, 1, 1, 0, nullptr, nullptr}},
                    &layout);
        // geometry tests and writes depth, and depthTest only tests. levelDraw covers the left
        // half of its 8-pixel mip, since its width is 4.
        geometry.pipeline = pipeline(geometry.pass, depthHalf, geometryShader, 2, size, true, true, layout);
        depthTest.pipeline = pipeline(depthTest.pass, depthRamp, green, 1, size, true, false, nullptr);
        levelDraw.pipeline = pipeline(levelDraw.pass, fullscreen, red, 1, size / 4, false, false, nullptr);

        gfx::ImageView* sampledView = gfx::getAttachmentImage(sampler.pass, 1).view;
        sampler.set = makeSet(
            {{DescriptorType::CombinedImageSampler, ShaderStage::Fragment, 1, 0, gfx::AccessKind::Read}},
            {{nullptr, &samplerObject, &sampledView, 1, 0, 0, nullptr, nullptr}}, &layout);
        sampler.pipeline = pipeline(sampler.pass, fullscreen, swizzle, 1, size, false, false, layout);
        // A width of size / 4 covers 4 of the 16 columns. Column 2 turns red, while columns 6 and
        // 10 keep depthTest's result.
        overwrite.pipeline = pipeline(overwrite.pass, fullscreen, red, 1, size / 4, false, false, nullptr);

        std::vector<gfx::DescriptorBinding> bindings;
        std::vector<gfx::DescriptorWrite> writes;
        // Sized before the loop so that the &composeViews[i] pointers stored in the writes do not
        // move.
        composeViews.resize(7);
        for (uint32_t i = 0; i < 7; ++i)
        {
            // Binding 6, compose slot 7, is the counters' storage image, read without a sampler;
            // the other bindings are combined image samplers.
            const bool storage = i == 6;
            composeViews[i] = gfx::getAttachmentImage(compose.pass, 1 + i).view;
            bindings.push_back({storage ? DescriptorType::StorageImage : DescriptorType::CombinedImageSampler,
                                ShaderStage::Fragment, 1, i, gfx::AccessKind::Read});
            writes.push_back(
                {nullptr, storage ? nullptr : &samplerObject, &composeViews[i], 1, i, 0, nullptr, nullptr});
        }
        compose.set = makeSet(bindings, writes, &layout);
        compose.pipeline = pipeline(compose.pass, fullscreen, composeShader, 1, size, false, false, layout);
    }

    void recordOnce(Draw& draw)
    {
        const uint32_t indexCount = 3;
        // An indirect buffer for one draw; record sets its instance count every frame.
        draw.indirect = gfx::createIndirectDrawBuffer(dev, 1);
        draw.allFrames = gfx::beginRecordingAllFrames(draw.pass);
        // The vertex buffer is buffers[1] and the index buffer buffers[0], in the same order
        // record passes them.
        gfx::recordIndirectDraws(draw.pipeline, draw.allFrames, 1, &indexCount, &buffers[1], &buffers[0],
                                 &draw.set, nullptr, draw.indirect, 0);
        gfx::endRecording(draw.pass, draw.allFrames);
    }

    vktest::TestDevice& device;
    Way way;
    gfx::Device* dev = nullptr;
    gfx::Queue* queue = nullptr;
    gfx::RenderGraph* graph = nullptr;
    std::vector<std::unique_ptr<StageWork>> work;
    Dispatch bufferWrite, increment;
    Draw geometry, depthTest, levelDraw, sampler, overwrite, compose;
    gfx::RenderGraphNode* levels = nullptr;
    std::vector<gfx::Buffer*> buffers;
    gfx::MemoryBlock* memory = nullptr;
    std::vector<gfx::ShaderModule*> modules;
    gfx::ShaderModule *fullscreen = nullptr, *depthHalf = nullptr, *depthRamp = nullptr, *red = nullptr,
                      *green = nullptr, *swizzle = nullptr, *geometryShader = nullptr,
                      *composeShader = nullptr, *writeBuffer = nullptr, *incrementShader = nullptr;
    std::vector<gfx::DescriptorSetLayout*> layouts;
    std::vector<gfx::DescriptorPool*> pools;
    std::vector<gfx::ImageView*> composeViews;
    gfx::Sampler* samplerObject = nullptr;
};

class VulkanGraphShapesTest : public vktest::ValidatedTest, public ::testing::WithParamInterface<Way>
{
};

using Pixel = std::vector<uint8_t>;

TEST_P(VulkanGraphShapesTest, EveryShapeRunsWithoutAValidationMessageAndLeavesWhatItsPassesMade)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    vktest::ReadBackTarget readBack;
    // The scene is built against the read-back target; its destructor runs at the end of the test,
    // after the checks.
    GraphShapes shapes(device, GetParam(), &readBack.target);
    ASSERT_TRUE(shapes.compiled);
    // More frames than frames in flight: every slot of an all-frames recording runs, and each frame
    // follows the previous one's uses of the same images and buffers.
    for (int i = 0; i < 5; ++i)
        device.frame();
    const std::vector<uint8_t> composed = shapes.readComposed();
    const std::string folder = std::string(CORVANE_BINARY_DIR) + "/tests/graph-shapes";
    // mkdir's result is not checked, so an existing folder is fine; the test asserts writePng's
    // result instead.
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(
        testsupport::writePng(folder + "/" + wayName({GetParam(), 0}) + ".png", size, size, composed));

    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    struct Expected
    {
        const char* what;
        uint32_t band;
        Pixel left;   // column 2
        Pixel middle; // column 6
        Pixel right;  // column 10
    };
    // Band 0 traced: the overwrite's 4 columns make column 2 red, the ramp leaves column 6 green,
    // and column 10 stays black. Counters show as value / 15 of full scale, 255 / 15 = 17 per
    // step, so 8 × 17 = 136 and 7 × 17 = 119.
    const Expected expected[] = {
        {"depth cleared to 1, written at 0.5, then a ramp passes on the left; the next stage overwrote a "
         "quarter",
         0, red, green, black},
        {"the ramp's pass as the sampling stage saw it, before the overwrite", 1, green, green, black},
        {"the buffer the compute pass wrote, read in the fragment shader",
         2,
         {51, 102, 153, 255},
         {51, 102, 153, 255},
         {51, 102, 153, 255}},
        {"the second colour output", 3, {255, 0, 255, 255}, {255, 0, 255, 255}, {255, 0, 255, 255}},
        {"the storage image cleared to blue, marked red on the left by the fragment shader", 4, red, red,
         blue},
        {"layer 0: mip 0 cleared yellow, mip 1 cyan",
         5,
         {255, 255, 0, 255},
         {255, 255, 0, 255},
         {0, 255, 255, 255}},
        {"layer 1: mip 0 cleared white, mip 1 drawn red over black on its left half",
         6,
         {255, 255, 255, 255},
         {255, 255, 255, 255},
         red},
        {"counters cleared to 7, the left half incremented in place: 8/15 and 7/15",
         7,
         {136, 0, 0, 255},
         {136, 0, 0, 255},
         {119, 0, 0, 255}},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.what);
        // Bands are two rows tall, so eight bands fill the 16 rows and band b is sampled at row
        // 2b. Columns 2 and 6 fall in the left half, column 10 in the right.
        const uint32_t row = e.band * 2;
        EXPECT_EQ(vktest::pixelAt(composed, size, 2, row), e.left);
        EXPECT_EQ(vktest::pixelAt(composed, size, 6, row), e.middle);
        EXPECT_EQ(vktest::pixelAt(composed, size, 10, row), e.right);
    }
}

// Runs the test once for each of the four ways, named by wayName.
INSTANTIATE_TEST_SUITE_P(EveryWayOfRecording, VulkanGraphShapesTest,
                         ::testing::Values(Way::SecondariesPerFrame, Way::StreamsPerFrame,
                                           Way::SecondariesAllFrames, Way::StreamsAllFrames),
                         wayName);

} // namespace

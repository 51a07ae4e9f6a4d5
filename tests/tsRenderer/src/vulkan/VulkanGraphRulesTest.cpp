/*
 * Checks the load and store ops, layouts, stage masks and access masks of attachment entries, and
 * the image and buffer barriers, that VulkanGraphObjects derives from a sorted VulkanRenderGraph.
 * Each test builds a small graph with the gfx model calls, then calls the fixture's compile().
 * compile() sorts the graph, analyses it and builds the pass tables. It then gives every image and
 * buffer a fake handle, and builds the barriers last because barriers carry those handles. Results
 * are read back through entryOf() for a graphics pass's first attachment and through passWork()
 * for each pass's barrier batches.
 */
#include "gfx/Gfx.h"
#include "vulkan/VulkanGraphObjects.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanRenderGraph.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The load/store, layout and barrier decisions of a compiled graph, over small graphs built on the
// model alone: no device, fake image and buffer handles.
namespace
{

// Turns a number into a handle of the given type, so each fake resource carries a distinct value
// the barriers can be checked against; these handles are only compared, never passed to a device.
template <typename Handle> Handle fake(uint64_t value)
{
    return reinterpret_cast<Handle>(value);
}

class GraphRules : public ::testing::Test
{
  protected:
    GraphRules() : graph(0, 3, VK_NULL_HANDLE, nullptr, 0) {}

    // Members are destroyed in reverse order of declaration, so fakeBuffers and fakeImages go
    // before objects; emptying its vectors here means objects no longer holds pointers to them
    // when it is destroyed.
    ~GraphRules() override
    {
        // The fake handles were never created, so nothing is destroyed.
        if (objects)
        {
            objects->images.clear();
            objects->buffers.clear();
        }
    }

    // Builds a graphics pass with one 16x16 attachment of the given format, plus inputCount extra
    // input slots. A depth format makes it a depth attachment, as the depth cases' layouts show.
    // The attachment takes slot 0, so the first extra input is slot 1, which is why the tests call
    // setInputAttachment(pass, 1, ...).
    gfx::GraphicsPass* colourPass(gfx::Stage* stage, uint32_t inputCount = 0,
                                  const gfx::InputSlotDesc* inputs = nullptr,
                                  uint32_t format = gfx::PixelFormat::R8G8B8A8Unorm)
    {
        gfx::GraphicsPassDesc desc{1, {format}, 16, 16};
        return gfx::createGraphicsPass(stage, desc, inputCount, inputs, 0, nullptr);
    }

    // Sorts and analyses the graph, gives every resource a fake handle and builds the barriers.
    void compile()
    {
        ASSERT_TRUE(graph.sortNodes());
        // The objects are built from the sorted node order and the graph's external targets, so a
        // failed sort stops here.
        objects = std::make_unique<VulkanGraphObjects>(nullptr, VK_NULL_HANDLE, graph.sortedNodes.data(),
                                                       graph.sortedNodes.size(), graph.externalTargets.data(),
                                                       graph.externalTargets.size());
        objects->analyse();
        objects->buildPassTables();
        // One fake image per analysed image, with handles 0x1000, 0x1001, ... in image-index
        // order, so image 0 is fake<VkImage>(0x1000) as the storage-image test checks; the format
        // is copied from the analysed image.
        for (uint64_t i = 0; i < objects->getImageCount(); ++i)
        {
            fakeImages.push_back(std::make_unique<gfx::Image>());
            fakeImages.back()->image = fake<VkImage>(0x1000 + i);
            fakeImages.back()->format = objects->getImage(i).format;
            objects->images.push_back(fakeImages.back().get());
        }
        // Buffers likewise from 0x2000, each with its analysed size, which the buffer test reads
        // back as the barrier size of 256.
        for (uint64_t i = 0; i < objects->getBufferCount(); ++i)
        {
            fakeBuffers.push_back(std::make_unique<gfx::Buffer>());
            fakeBuffers.back()->buffer = fake<VkBuffer>(0x2000 + i);
            fakeBuffers.back()->size = objects->getBuffer(i).size;
            objects->buffers.push_back(fakeBuffers.back().get());
        }
        // Runs last because the barriers name the images and buffers just pushed.
        objects->buildBarriers();
    }

    // Looks up the pass's setup by its position in sorted order and returns that setup's first
    // attachment entry. Only graphics passes have a setup here; a graph texture maps to
    // vkgraph::noSetup and must not be passed in.
    const VulkanAttachmentEntry& entryOf(gfx::RenderGraphNode* pass)
    {
        return objects->setups[objects->setupIndex[pass->orderIndex]].entries[0];
    }

    VulkanRenderGraph graph;
    std::unique_ptr<VulkanGraphObjects> objects;
    std::vector<std::unique_ptr<gfx::Image>> fakeImages;
    std::vector<std::unique_ptr<gfx::Buffer>> fakeBuffers;
};

constexpr gfx::InputSlotDesc sampledByFragment{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment,
                                               gfx::AccessKind::Read};

TEST_F(GraphRules, AttachmentLoadAndStoreFollowWhatFeedsAndWhatConsumes)
{
    gfx::Stage* stage = gfx::createStage(&graph);
    // cleared: cleared, sampled by `sampler`, then loaded by `loader`, whose result nobody takes.
    gfx::GraphicsPass* cleared = colourPass(stage);
    // A constant on slot 0 makes the attachment cleared rather than loaded, so the first case
    // expects LOAD_OP_CLEAR from an undefined layout.
    gfx::setInputAttachment(cleared, 0, gfx::createConstantColor(&graph, 0, 0, 0, 1));
    gfx::GraphicsPass* sampler = colourPass(stage, 1, &sampledByFragment);
    // Slot 1 is the sampler's first extra input, a fragment-sampled image, so cleared's image must
    // be stored and end in the shader-read layout.
    gfx::setInputAttachment(sampler, 1, gfx::getOutputAttachment(cleared, 0));
    gfx::GraphicsPass* loader = colourPass(stage);
    // Feeding cleared's output into loader's slot 0 makes loader render into the same image, which
    // is checked after the table. Loader therefore loads, and starts in the layout the sampler
    // left.
    gfx::setInputAttachment(loader, 0, gfx::getOutputAttachment(cleared, 0));
    // depthWriter's depth is loaded by depthLoader; nothing samples it.
    gfx::GraphicsPass* depthWriter = colourPass(stage, 0, nullptr, gfx::PixelFormat::Depth);
    gfx::GraphicsPass* depthLoader = colourPass(stage, 0, nullptr, gfx::PixelFormat::Depth);
    gfx::setInputAttachment(depthLoader, 0, gfx::getOutputAttachment(depthWriter, 0));
    // Neither the compute pass nor the graph texture is a graphics pass; they are here only for
    // the setup checks after the table.
    gfx::ComputePass* compute = gfx::createComputePass(stage, 0, nullptr, 0, nullptr);
    gfx::RenderGraphNode* texture = gfx::createGraphTexture(stage, gfx::ImageKind::Image2D,
                                                            gfx::PixelFormat::R8G8B8A8Unorm, 4, 4, 1, 1, 1);
    compile();

    struct Expected
    {
        const char* name;
        gfx::RenderGraphNode* pass;
        uint32_t loadOp, storeOp, initialLayout, finalLayout, srcStage, dstStage, srcAccess, dstAccess;
    };
    // Each row traces one pass's first attachment. What feeds slot 0 picks the load op, the
    // initial layout and the source masks. What consumes the output picks the store op, the final
    // layout and the destination masks; with no consumer, the destination is bottom-of-pipe with
    // no access.
    const Expected cases[] = {
        {"cleared, then sampled: stored for the shader", cleared, VK_ATTACHMENT_LOAD_OP_CLEAR,
         VK_ATTACHMENT_STORE_OP_STORE, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
         VK_ACCESS_MEMORY_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT},
        {"unconnected and unconsumed: neither loaded nor stored", sampler, VK_ATTACHMENT_LOAD_OP_DONT_CARE,
         VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_IMAGE_LAYOUT_UNDEFINED,
         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
         VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, VK_ACCESS_MEMORY_WRITE_BIT, 0},
        {"loads what a sampler left in the shader-read layout", loader, VK_ATTACHMENT_LOAD_OP_LOAD,
         VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
         VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, VK_ACCESS_SHADER_READ_BIT, 0},
        {"depth kept for the next pass", depthWriter, VK_ATTACHMENT_LOAD_OP_DONT_CARE,
         VK_ATTACHMENT_STORE_OP_STORE, VK_IMAGE_LAYOUT_UNDEFINED,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
         VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT, VK_ACCESS_MEMORY_WRITE_BIT,
         VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT},
        {"depth loaded after the writer's depth tests", depthLoader, VK_ATTACHMENT_LOAD_OP_LOAD,
         VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
         VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, 0},
    };
    for (const Expected& c : cases)
    {
        SCOPED_TRACE(c.name);
        const VulkanAttachmentEntry& entry = entryOf(c.pass);
        EXPECT_EQ(entry.loadOp, c.loadOp);
        EXPECT_EQ(entry.storeOp, c.storeOp);
        EXPECT_EQ(entry.initialLayout, c.initialLayout);
        EXPECT_EQ(entry.finalLayout, c.finalLayout);
        EXPECT_EQ(entry.srcStageMask, c.srcStage);
        EXPECT_EQ(entry.dstStageMask, c.dstStage);
        EXPECT_EQ(entry.srcAccessMask, c.srcAccess);
        EXPECT_EQ(entry.dstAccessMask, c.dstAccess);
    }
    // The loader renders into the image the cleared pass made.
    EXPECT_EQ(entryOf(loader).imageIndex, entryOf(cleared).imageIndex);
    // Five setups for the five graphics passes; the texture has none, and the compute pass's entry
    // reads 0.
    EXPECT_EQ(objects->setups.size(), 5u);
    EXPECT_EQ(objects->setupIndex[texture->orderIndex], vkgraph::noSetup);
    EXPECT_EQ(objects->setupIndex[compute->orderIndex], 0u);

    // Render-pass dependencies never carry an empty stage mask nor stages a graphics subpass lacks.
    VkSubpassDependency dependencies[2];
    // Fills two dependencies, one into and one out of the loader's subpass. The incoming one keeps
    // the entry's fragment-shader source and shader-read access. The outgoing one gets all
    // graphics stages as its source and keeps the entry's bottom-of-pipe destination with no
    // access.
    vkgraph::subpassDependencies(objects->setups[objects->setupIndex[loader->orderIndex]], dependencies);
    EXPECT_EQ(dependencies[0].srcStageMask, VkPipelineStageFlags(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT));
    EXPECT_EQ(dependencies[0].srcAccessMask, VkAccessFlags(VK_ACCESS_SHADER_READ_BIT));
    EXPECT_EQ(dependencies[1].srcStageMask, VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT));
    EXPECT_EQ(dependencies[1].dstStageMask, VkPipelineStageFlags(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT));
    EXPECT_EQ(dependencies[1].dstAccessMask, 0u);
}

// Dereferences passWork(node) without a check, so call it only on pass nodes of a graph that
// compile() has finished.
VulkanPassWork& work(gfx::RenderGraphNode* node)
{
    return *passWork(node);
}

TEST_F(GraphRules, StorageImageBarriersFollowItsUsesAndSampledReadsSeeTheWrite)
{
    gfx::Stage* stage = gfx::createStage(&graph);
    gfx::ResourceOutputDesc storage{};
    storage.kind = gfx::ResourceOutputKind::Image;
    storage.access = gfx::AccessKind::Write;
    // A compute-stage storage image written by the pass; writer and rewriter both use this desc.
    storage.stages = gfx::ShaderStage::Compute;
    storage.image = {gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm, 8, 8, 1, 1};
    gfx::ComputePass* writer = gfx::createComputePass(stage, 0, nullptr, 1, &storage);
    gfx::ComputePass* samplerA = gfx::createComputePass(stage, 1, &sampledByFragment, 0, nullptr);
    gfx::ComputePass* samplerB = gfx::createComputePass(stage, 1, &sampledByFragment, 0, nullptr);
    const gfx::InputSlotDesc storageRead{gfx::SlotKind::StorageImage, gfx::ShaderStage::Compute,
                                         gfx::AccessKind::Read};
    gfx::ComputePass* reader = gfx::createComputePass(stage, 1, &storageRead, 0, nullptr);
    gfx::ComputePass* rewriter = gfx::createComputePass(stage, 0, nullptr, 1, &storage);
    gfx::Attachment* image = gfx::getOutputAttachment(writer, 0);
    // All four consumers take writer's image, so its uses run write, sampled read, sampled read,
    // storage read, write. The expectations below rely on that order.
    gfx::setInputAttachment(samplerA, 0, image);
    gfx::setInputAttachment(samplerB, 0, image);
    gfx::setInputAttachment(reader, 0, image);
    // Feeding the image into rewriter's output slot makes it write the same image instead of a
    // fresh one; the test asserts a single image.
    gfx::setInputAttachment(rewriter, 0, image);
    compile();
    ASSERT_EQ(objects->getImageCount(), 1u);

    // Fresh output: from undefined to general before the first write.
    ASSERT_EQ(work(writer).beforeBarriers.imageBarriers.size(), 1u);
    const VkImageMemoryBarrier& first = work(writer).beforeBarriers.imageBarriers[0];
    EXPECT_EQ(first.oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(first.newLayout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_EQ(first.srcAccessMask, VkAccessFlags(VK_ACCESS_MEMORY_WRITE_BIT));
    EXPECT_EQ(first.dstAccessMask, VkAccessFlags(VK_ACCESS_SHADER_WRITE_BIT));
    EXPECT_EQ(first.image, fake<VkImage>(0x1000));

    // Write, then sampled read: the read gets shader-read access and the shader-read layout.
    ASSERT_EQ(work(writer).afterBarriers.imageBarriers.size(), 1u);
    const VkImageMemoryBarrier& toSampled = work(writer).afterBarriers.imageBarriers[0];
    EXPECT_EQ(toSampled.srcAccessMask, VkAccessFlags(VK_ACCESS_SHADER_WRITE_BIT));
    EXPECT_EQ(toSampled.dstAccessMask, VkAccessFlags(VK_ACCESS_SHADER_READ_BIT));
    EXPECT_EQ(toSampled.oldLayout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_EQ(toSampled.newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(work(writer).afterBarriers.srcStageMask,
              VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT));

    // Two sampled reads in a row need nothing between them.
    EXPECT_FALSE(work(samplerA).afterBarriers.used);
    // Sampled read, then storage read: a layout change.
    ASSERT_EQ(work(samplerB).afterBarriers.imageBarriers.size(), 1u);
    EXPECT_EQ(work(samplerB).afterBarriers.imageBarriers[0].newLayout, VK_IMAGE_LAYOUT_GENERAL);
    // Read, then write: a barrier.
    ASSERT_EQ(work(reader).afterBarriers.imageBarriers.size(), 1u);
    EXPECT_EQ(work(reader).afterBarriers.imageBarriers[0].srcAccessMask,
              VkAccessFlags(VK_ACCESS_SHADER_READ_BIT));
    EXPECT_EQ(work(reader).afterBarriers.imageBarriers[0].dstAccessMask,
              VkAccessFlags(VK_ACCESS_SHADER_WRITE_BIT));
    // The last use has nothing after it; no other pass got a before-barrier.
    EXPECT_FALSE(work(rewriter).afterBarriers.used);
    // Each later use relies on the barrier after the use before it, so none of these passes adds a
    // barrier before its own work.
    for (gfx::RenderGraphNode* node : {(gfx::RenderGraphNode*)samplerA, (gfx::RenderGraphNode*)samplerB,
                                       (gfx::RenderGraphNode*)reader, (gfx::RenderGraphNode*)rewriter})
        EXPECT_FALSE(work(node).beforeBarriers.used);
}

TEST_F(GraphRules, BufferWriteIsMadeVisibleToEveryReaderUpToTheNextWriter)
{
    gfx::Stage* stage = gfx::createStage(&graph);
    gfx::ResourceOutputDesc buffer{};
    buffer.kind = gfx::ResourceOutputKind::Buffer;
    buffer.access = gfx::AccessKind::Write;
    buffer.stages = gfx::ShaderStage::Compute;
    // 256 bytes, which the buffer barrier's size field carries over whole.
    buffer.size = 256;
    gfx::ComputePass* writer = gfx::createComputePass(stage, 0, nullptr, 1, &buffer);
    const gfx::InputSlotDesc storageRead{gfx::SlotKind::StorageBuffer, gfx::ShaderStage::Compute,
                                         gfx::AccessKind::Read};
    const gfx::InputSlotDesc uniformRead{gfx::SlotKind::UniformBuffer, gfx::ShaderStage::Vertex,
                                         gfx::AccessKind::Read};
    const gfx::InputSlotDesc indexRead{gfx::SlotKind::IndexBuffer, 0, gfx::AccessKind::Read};
    gfx::ComputePass* readerA = gfx::createComputePass(stage, 1, &storageRead, 0, nullptr);
    gfx::GraphicsPass* readerB = colourPass(stage, 1, &uniformRead);
    gfx::ComputePass* rewriter = gfx::createComputePass(stage, 0, nullptr, 1, &buffer);
    gfx::GraphicsPass* indexReader = colourPass(stage, 1, &indexRead);
    gfx::Attachment* output = gfx::getOutputAttachment(writer, 0);
    gfx::setInputAttachment(readerA, 0, output);
    // Slot 1 because colourPass's attachment holds slot 0; readerB reads the buffer as a uniform
    // in the vertex stage.
    gfx::setInputAttachment(readerB, 1, output);
    // rewriter writes the same buffer, which ends the run of readers covered by the writer's
    // barrier.
    gfx::setInputAttachment(rewriter, 0, output);
    // indexReader reads the rewritten buffer as an index buffer, so it falls after the rewriter's
    // barrier, not the writer's.
    gfx::setInputAttachment(indexReader, 1, gfx::getOutputAttachment(rewriter, 0));
    compile();
    ASSERT_EQ(objects->getBufferCount(), 1u);

    const VulkanBarrierBatch& afterWrite = work(writer).afterBarriers;
    ASSERT_EQ(afterWrite.bufferBarriers.size(), 1u);
    EXPECT_EQ(afterWrite.bufferBarriers[0].srcAccessMask, VkAccessFlags(VK_ACCESS_SHADER_WRITE_BIT));
    // Destination access is the union over that run of uses: shader read from readerA, uniform
    // read from readerB, and shader write from rewriter. The stages combine in the same way:
    // compute from readerA and rewriter, vertex from readerB.
    EXPECT_EQ(
        afterWrite.bufferBarriers[0].dstAccessMask,
        VkAccessFlags(VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT));
    EXPECT_EQ(afterWrite.bufferBarriers[0].size, 256u);
    EXPECT_EQ(afterWrite.bufferBarriers[0].buffer, fake<VkBuffer>(0x2000));
    EXPECT_EQ(afterWrite.srcStageMask, VkPipelineStageFlags(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT));
    EXPECT_EQ(afterWrite.dstStageMask, VkPipelineStageFlags(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT |
                                                            VK_PIPELINE_STAGE_VERTEX_SHADER_BIT));
    // Readers need no barrier of their own.
    EXPECT_FALSE(work(readerA).afterBarriers.used);
    EXPECT_FALSE(work(readerB).afterBarriers.used);
    // An index read waits at the vertex input stage, even with no shader stage named.
    const VulkanBarrierBatch& afterRewrite = work(rewriter).afterBarriers;
    ASSERT_EQ(afterRewrite.bufferBarriers.size(), 1u);
    EXPECT_EQ(afterRewrite.bufferBarriers[0].dstAccessMask, VkAccessFlags(VK_ACCESS_INDEX_READ_BIT));
    EXPECT_EQ(afterRewrite.dstStageMask, VkPipelineStageFlags(VK_PIPELINE_STAGE_VERTEX_INPUT_BIT));
}

TEST_F(GraphRules, ConstantFedStorageImageIsClearedAtThePassStart)
{
    gfx::Stage* stage = gfx::createStage(&graph);
    gfx::ResourceOutputDesc storage{};
    storage.kind = gfx::ResourceOutputKind::Image;
    storage.access = gfx::AccessKind::ReadWrite;
    storage.stages = gfx::ShaderStage::Compute;
    storage.image = {gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm, 8, 8, 1, 1};
    gfx::ComputePass* writer = gfx::createComputePass(stage, 0, nullptr, 1, &storage);
    // The uint constant on the ReadWrite output's slot 0 marks the image for a clear when the pass
    // starts, not a load.
    gfx::setInputAttachment(writer, 0, gfx::createConstantColorUint(&graph, 1, 2, 3, 4));
    gfx::ComputePass* samplerPass = gfx::createComputePass(stage, 1, &sampledByFragment, 0, nullptr);
    gfx::setInputAttachment(samplerPass, 0, gfx::getOutputAttachment(writer, 0));
    compile();

    // Slot 0 is listed as cleared, and left in the general layout the compute pass uses it in.
    EXPECT_EQ(work(writer).clearedSlots, std::vector<uint64_t>{0});
    EXPECT_EQ(work(writer).clearedFinalLayouts, std::vector<uint32_t>{VK_IMAGE_LAYOUT_GENERAL});
    // A constant is not a fresh source: the clear makes the layout, no undefined-to-general barrier.
    EXPECT_FALSE(work(writer).beforeBarriers.used);
    // An after-barrier is still needed for samplerPass's sampled read of the written image.
    EXPECT_TRUE(work(writer).afterBarriers.used);
}

TEST_F(GraphRules, LayersRenderedIntoAGraphTextureAreLeftForItsSamplers)
{
    gfx::Stage* stage = gfx::createStage(&graph);
    // Layer 0 is a depth attachment, layer 1 a compute pass's storage output; a pass samples both.
    gfx::RenderGraphNode* texture =
        gfx::createGraphTexture(stage, gfx::ImageKind::Image2D, gfx::PixelFormat::Depth, 16, 16, 1, 2, 1);
    gfx::GraphicsPass* depthPass = colourPass(stage, 0, nullptr, gfx::PixelFormat::Depth);
    gfx::ResourceOutputDesc storage{};
    storage.kind = gfx::ResourceOutputKind::Image;
    storage.access = gfx::AccessKind::Write;
    storage.stages = gfx::ShaderStage::Compute;
    storage.image = {gfx::ImageKind::Image2D, gfx::PixelFormat::Depth, 16, 16, 1, 1};
    gfx::ComputePass* computePass = gfx::createComputePass(stage, 0, nullptr, 1, &storage);
    // Slot 0 (layer 0) takes the depth pass's output and slot 1 (layer 1) the compute pass's, so
    // both passes render straight into the texture's image.
    gfx::setInputAttachment(texture, 0, gfx::getOutputAttachment(depthPass, 0));
    gfx::setInputAttachment(texture, 1, gfx::getOutputAttachment(computePass, 0));
    gfx::GraphicsPass* sampler = colourPass(stage, 1, &sampledByFragment);
    gfx::setInputAttachment(sampler, 1, gfx::getOutputAttachment(texture, 0));
    compile();
    // The depth pass's attachment is image 0 itself at layer 0, not an image of its own.
    ASSERT_EQ(entryOf(depthPass).imageIndex, 0u);
    EXPECT_EQ(entryOf(depthPass).layer, 0u);

    // The layer is stored and left in the shader-read layout for the fragment sampler, because the
    // sampler reads the texture rather than the pass output.
    const VulkanAttachmentEntry& depth = entryOf(depthPass);
    EXPECT_EQ(depth.storeOp, uint32_t(VK_ATTACHMENT_STORE_OP_STORE));
    EXPECT_EQ(depth.finalLayout, uint32_t(VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL));
    EXPECT_EQ(depth.dstAccessMask, uint32_t(VK_ACCESS_SHADER_READ_BIT));
    EXPECT_EQ(depth.dstStageMask, uint32_t(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT));

    // The compute layer goes from general to the sampler's layout, with a depth aspect.
    ASSERT_EQ(work(computePass).afterBarriers.imageBarriers.size(), 1u);
    const VkImageMemoryBarrier& toSampled = work(computePass).afterBarriers.imageBarriers[0];
    EXPECT_EQ(toSampled.oldLayout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_EQ(toSampled.newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(toSampled.dstAccessMask, VkAccessFlags(VK_ACCESS_SHADER_READ_BIT));
    // The aspect follows the texture's depth format, even though this layer was written as a
    // storage image.
    EXPECT_EQ(toSampled.subresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
}

} // namespace

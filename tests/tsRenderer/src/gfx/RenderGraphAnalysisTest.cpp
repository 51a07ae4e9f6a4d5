// Sort, resource assignment, usages and lifetimes of the frame-graph analysis.

#include "GraphBuilder.h"

#include <gtest/gtest.h>

namespace
{

using gfxtest::GraphBuilder;
namespace Usage = gfx::ImageUsage;
// A fixed 8-bit RGBA colour format. Depth is a run-time-chosen format.
constexpr uint32_t Color = gfx::PixelFormat::R8G8B8A8Unorm;
constexpr uint32_t Depth = gfx::PixelFormat::Depth;

TEST(RenderGraphAnalysis, DepthBufferSharedByTwoPassesIsOneImageUsedInOrder)
{
    GraphBuilder g;
    // prepass writes only depth. opaque writes colour at slot 0 and depth at slot 1.
    gfx::GraphicsPass* prepass = g.pass({Depth});
    gfx::GraphicsPass* opaque = g.pass({Color, Depth});
    // Feeding opaque's depth slot from prepass's output makes the two passes share one image.
    GraphBuilder::connect(opaque, 1, prepass, 0);
    // A constant feeds prepass's depth slot, so no other pass produces what it starts from.
    gfx::setInputAttachment(prepass, 0, gfx::createConstantColor(g.graph, 1, 0, 0, 0));
    ASSERT_TRUE(g.compile());

    const gfx::RenderGraphResources& analysis = g.analysis();
    ASSERT_EQ(analysis.getImageCount(), 2u); // the depth buffer and opaque's colour
    const uint64_t depth = g.binding(prepass, 0).resourceIndex;
    EXPECT_EQ(g.binding(opaque, 1).resourceIndex, depth);
    EXPECT_EQ(analysis.getImage(depth).usage, Usage::DepthStencilAttachment);
    EXPECT_EQ(analysis.getImage(g.binding(opaque, 0).resourceIndex).usage, Usage::ColorAttachment);

    // Usages are listed in node order: prepass first, then opaque.
    const auto& usages = analysis.getImageUsages(depth);
    ASSERT_EQ(usages.size(), 2u);
    EXPECT_EQ(usages[0].node, static_cast<uint64_t>(prepass->orderIndex));
    EXPECT_EQ(usages[0].slot, 0u);
    EXPECT_EQ(usages[1].node, static_cast<uint64_t>(opaque->orderIndex));
    EXPECT_EQ(usages[1].slot, 1u);
    EXPECT_EQ(usages[1].kind, gfx::AttachmentKind::RenderOutput);
    EXPECT_EQ(analysis.getImageLifetime(depth).firstNode, usages[0].node);
    EXPECT_EQ(analysis.getImageLifetime(depth).lastNode, usages[1].node);
    // Nothing reads the depth buffer after opaque, so its last use feeds nothing outside the
    // graph.
    EXPECT_FALSE(analysis.getImageLifetime(depth).lastUseFeedsOthers);
}

// A pass rendering into slot s of a graph texture renders into layer s / mips, level s % mips.
TEST(RenderGraphAnalysis, GraphTextureSlotNamesLayerAndLevel)
{
    // For 6 layers and 4 mips, slot 9 gives layer 9 / 4 = 2 and level 9 % 4 = 1. The last slot,
    // 23, gives layer 5 and level 3.
    const struct
    {
        uint32_t layers, mips, slot, layer, level;
    } cases[] = {
        {1, 2, 1, 0, 1}, {6, 4, 9, 2, 1}, {3, 1, 2, 2, 0}, {2, 3, 5, 1, 2}, {6, 4, 23, 5, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layers << " layers, " << c.mips << " mips, slot " << c.slot);
        GraphBuilder g;
        gfx::RenderGraphNode* texture =
            gfx::createGraphTexture(g.stage, gfx::ImageKind::Image2D, Color, 32, 32, 1, c.layers, c.mips);
        std::vector<gfx::GraphicsPass*> passes;
        // One pass per slot of the texture, layers × mips of them.
        for (uint32_t s = 0; s < c.layers * c.mips; ++s)
        {
            // Each pass has the size of its mip level, 32 >> level. Level 2, for example, is 8×8.
            passes.push_back(g.pass({Color}, {}, {}, 32 >> (s % c.mips), 32 >> (s % c.mips)));
            GraphBuilder::connect(texture, s, passes.back(), 0);
        }
        ASSERT_TRUE(g.compile());
        const gfx::OutputBinding& binding = g.binding(passes[c.slot], 0);
        // The pass writes straight into the texture's image instead of getting an image of its
        // own.
        EXPECT_EQ(binding.resourceIndex, g.binding(texture, 0).resourceIndex);
        // The pass sees only one layer and level, while the texture's own binding below covers the
        // whole image.
        EXPECT_TRUE(binding.subRange);
        EXPECT_EQ(binding.layer, c.layer);
        EXPECT_EQ(binding.mipLevel, c.level);
        EXPECT_FALSE(g.binding(texture, 0).subRange);
        const gfx::GraphImage& image = g.analysis().getImage(binding.resourceIndex);
        EXPECT_EQ(image.usage, Usage::ColorAttachment);
        EXPECT_EQ(image.layers, c.layers);
        EXPECT_EQ(image.mips, c.mips);
        EXPECT_EQ(g.analysis().getImageCount(), 1u); // no pass made an image of its own
    }
}

// Shadow cascades: depth passes rendering into the layers of a depth graph texture that is then
// sampled. The texture needs depth-attachment usage, never colour-attachment usage.
TEST(RenderGraphAnalysis, DepthFormatGivesDepthUsageDirectlyAndThroughGraphTextures)
{
    GraphBuilder g;
    gfx::RenderGraphNode* cascades =
        gfx::createGraphTexture(g.stage, gfx::ImageKind::Image2D, Depth, 64, 64, 1, 2, 1);
    gfx::GraphicsPass* near = g.pass({Depth});
    gfx::GraphicsPass* far = g.pass({Depth});
    GraphBuilder::connect(cascades, 0, near, 0);
    GraphBuilder::connect(cascades, 1, far, 0);
    // lit has colour at slot 0, depth at slot 1 and its sampled input at slot 2.
    gfx::GraphicsPass* lit = g.pass({Color, Depth}, {gfxtest::sampledInput()});
    GraphBuilder::connect(lit, 2, cascades, 0);
    ASSERT_TRUE(g.compile());

    const gfx::RenderGraphResources& analysis = g.analysis();
    EXPECT_EQ(analysis.getImage(g.binding(cascades, 0).resourceIndex).usage,
              Usage::DepthStencilAttachment | Usage::Sampled);
    // lit's own depth output is a separate image and carries only depth usage.
    EXPECT_EQ(analysis.getImage(g.binding(lit, 1).resourceIndex).usage, Usage::DepthStencilAttachment);
    EXPECT_EQ(analysis.getImage(g.binding(lit, 0).resourceIndex).usage, Usage::ColorAttachment);
}

TEST(RenderGraphAnalysis, InputsAddTheirUsageBits)
{
    GraphBuilder g;
    gfx::GraphicsPass* scene = g.pass({Color});
    // cull outputs a 256-byte buffer at index 0 and a 16×16 colour image at index 1.
    gfx::ComputePass* cull = g.compute({}, {gfxtest::bufferOutput(256), gfxtest::imageOutput(Color, 16, 16)});
    // post's colour output is slot 0, so its four inputs are slots 1 to 4.
    gfx::GraphicsPass* post =
        g.pass({Color},
               {gfxtest::sampledInput(), gfxtest::input(gfx::SlotKind::UniformBuffer),
                gfxtest::input(gfx::SlotKind::IndirectBuffer), gfxtest::input(gfx::SlotKind::StorageImage)});
    GraphBuilder::connect(post, 1, scene, 0);
    GraphBuilder::connect(post, 2, cull, 0);
    GraphBuilder::connect(post, 3, cull, 0);
    GraphBuilder::connect(post, 4, cull, 1);
    ASSERT_TRUE(g.compile());

    const gfx::RenderGraphResources& analysis = g.analysis();
    EXPECT_EQ(analysis.getImage(g.binding(scene, 0).resourceIndex).usage,
              Usage::ColorAttachment | Usage::Sampled);
    ASSERT_EQ(analysis.getBufferCount(), 1u);
    EXPECT_EQ(analysis.getBuffer(0).size, 256u);
    // The buffer carries Storage together with the Uniform and IndirectDraw bits that post's two
    // reads add.
    EXPECT_EQ(analysis.getBuffer(0).usage,
              gfx::BufferUsage::Storage | gfx::BufferUsage::Uniform | gfx::BufferUsage::IndirectDraw);
    EXPECT_EQ(analysis.getImage(g.binding(cull, 1).resourceIndex).usage, Usage::Storage | Usage::TransferDst);
    // The buffer is touched by its producer, then twice by post, in slot order.
    const auto& usages = analysis.getBufferUsages(0);
    ASSERT_EQ(usages.size(), 3u);
    EXPECT_EQ(usages[0].kind, gfx::AttachmentKind::BufferOutput);
    // A usage kind holds either an AttachmentKind (for the producer) or a SlotKind (for a read).
    EXPECT_EQ(usages[1].kind, gfx::SlotKind::UniformBuffer);
    EXPECT_EQ(usages[2].kind, gfx::SlotKind::IndirectBuffer);
}

TEST(RenderGraphAnalysis, OutputFedByConstantGetsItsOwnResourceAndFedThroughSharesOne)
{
    GraphBuilder g;
    gfx::ComputePass* clear = g.compute({}, {gfxtest::bufferOutput(64)});
    gfx::ComputePass* fresh = g.compute({}, {gfxtest::bufferOutput(32)});
    gfx::ComputePass* append = g.compute({}, {gfxtest::bufferOutput(64)});
    // fresh's output slot is fed by a constant instead of another pass, so its output gets a
    // buffer of its own.
    gfx::setInputAttachment(fresh, 0, gfx::createConstantColorUint(g.graph, 0, 0, 0, 0));
    // append's output is fed through from clear, so both share clear's buffer.
    GraphBuilder::connect(append, 0, clear, 0);
    ASSERT_TRUE(g.compile());

    // Two buffers: the one shared by clear and append, and fresh's own 32-byte buffer.
    EXPECT_EQ(g.analysis().getBufferCount(), 2u);
    EXPECT_EQ(g.binding(append, 0).resourceIndex, g.binding(clear, 0).resourceIndex);
    EXPECT_NE(g.binding(fresh, 0).resourceIndex, g.binding(clear, 0).resourceIndex);
    EXPECT_EQ(g.analysis().getBuffer(g.binding(fresh, 0).resourceIndex).size, 32u);
    EXPECT_EQ(g.binding(fresh, 0).resourceType, gfx::ResourceType::Buffer);
}

TEST(RenderGraphAnalysis, SortPlacesProducersFirstAndKeepsIndependentNodesInOrder)
{
    GraphBuilder g;
    gfx::GraphicsPass* c = g.pass({Color});
    gfx::GraphicsPass* a = g.pass({Color});
    gfx::GraphicsPass* b = g.pass({Color});
    // Made before its producers, placed after them, producers in the order of the slots they feed.
    gfx::GraphicsPass* merge = g.pass({Color}, {gfxtest::sampledInput(), gfxtest::sampledInput()});
    gfx::GraphicsPass* late = g.pass({Color});
    gfx::GraphicsPass* early = g.pass({Color});
    GraphBuilder::connect(merge, 1, late, 0);
    GraphBuilder::connect(merge, 2, early, 0);
    ASSERT_TRUE(g.compile());

    // c, a and b have no edges and keep their creation order. late and early move ahead of merge,
    // ordered by the slots they feed (1, then 2), though both were created after merge.
    const std::vector<gfx::RenderGraphNode*> expected = {c, a, b, late, early, merge};
    EXPECT_EQ(g.graph->sortedNodes, expected);
    // orderIndex equals each node's position in the sorted list.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i]->orderIndex, static_cast<int64_t>(i));
}

TEST(RenderGraphAnalysis, CycleIsRejectedWithAnErrorLine)
{
    GraphBuilder g;
    // Each pass samples the other's output, which makes a two-node cycle.
    gfx::GraphicsPass* a = g.pass({Color}, {gfxtest::sampledInput()});
    gfx::GraphicsPass* b = g.pass({Color}, {gfxtest::sampledInput()});
    GraphBuilder::connect(a, 1, b, 0);
    GraphBuilder::connect(b, 1, a, 0);
    // Stdout is captured so the error line the compiler prints can be checked.
    testing::internal::CaptureStdout();
    const bool compiled = g.compile();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(compiled);
    EXPECT_NE(output.find("[ERROR] The render graph has a cycle"), std::string::npos) << output;

    // A pass whose output is fed through itself is the smallest cycle.
    GraphBuilder self;
    gfx::GraphicsPass* loop = self.pass({Color});
    GraphBuilder::connect(loop, 0, loop, 0);
    std::vector<gfx::RenderGraphNode*> out;
    gfx::RenderGraphNode* nodes[] = {loop};
    testing::internal::CaptureStdout();
    // Calls the sort directly on a one-node list. out receives the order it produces.
    EXPECT_FALSE(gfx::sortRenderGraph(nodes, 1, out));
    // The captured text is discarded. Only the false result matters here.
    testing::internal::GetCapturedStdout();
}

TEST(RenderGraphAnalysis, PresentedImageFeedsTheTargetAfterTheGraph)
{
    // Declared before g, so it is destroyed after the graph.
    gfx::ExternalTarget target; // the presenter's; it outlives the graph
    GraphBuilder g;
    target.setSlotCount(1);
    target.addSlotUsage(0, Usage::TransferSrc);
    gfx::addNode(g.graph, &target);
    gfx::GraphicsPass* scene = g.pass({Color});
    gfx::GraphicsPass* tonemap = g.pass({gfx::PixelFormat::Presented}, {gfxtest::sampledInput()});
    GraphBuilder::connect(tonemap, 1, scene, 0);
    // The target is fed by tonemap's output, which is in the Presented format.
    GraphBuilder::connect(&target, 0, tonemap, 0);
    ASSERT_TRUE(g.compile());

    const gfx::RenderGraphResources& analysis = g.analysis();
    const uint64_t sceneImage = g.binding(scene, 0).resourceIndex;
    const uint64_t presented = g.binding(tonemap, 0).resourceIndex;
    // The presented image gets colour-attachment usage from tonemap and TransferSrc from the
    // target.
    EXPECT_EQ(analysis.getImage(presented).usage, Usage::ColorAttachment | Usage::TransferSrc);
    EXPECT_EQ(analysis.getImage(presented).format, gfx::PixelFormat::Presented);
    EXPECT_TRUE(analysis.getImageLifetime(presented).lastUseFeedsOthers);
    // The scene image's last use is tonemap's read; nothing reads that slot's record.
    EXPECT_EQ(analysis.getImageLifetime(sceneImage).lastNode, static_cast<uint64_t>(tonemap->orderIndex));
    EXPECT_FALSE(analysis.getImageLifetime(sceneImage).lastUseFeedsOthers);
}

} // namespace

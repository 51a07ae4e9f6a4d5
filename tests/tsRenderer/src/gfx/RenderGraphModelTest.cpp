// Slots, attachments and connections of the frame-graph model.

#include "GraphBuilder.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

using gfxtest::GraphBuilder;

// Each case builds one node and checks its slot table: outputs take the low slot numbers and
// inputs follow, so getFirstInputSlot equals the number of outputs. In the first case, two render
// attachments and one storage image take slots 0 to 2, and the sampled input lands on slot 3.
TEST(RenderGraphModel, SlotsAreNumberedOutputsFirstThenInputs)
{
    using K = gfx::AttachmentKind::Value;
    // One node shape per case: the builder call that makes it, the expected attachment kind of
    // every slot in order, and the slot where the inputs begin.
    const struct
    {
        const char* name;
        std::function<gfx::RenderGraphNode*(GraphBuilder&)> make;
        std::vector<uint32_t> kinds; // attachment kind of each slot's own record
        uint32_t firstInputSlot;
    } cases[] = {
        {"graphics pass: two attachments, a storage image, one input",
         [](GraphBuilder& g)
         {
             return g.pass({gfx::PixelFormat::R8G8B8A8Unorm, gfx::PixelFormat::Depth},
                           {gfxtest::sampledInput()},
                           {gfxtest::imageOutput(gfx::PixelFormat::R32Float, 8, 8)});
         },
         {K::RenderOutput, K::RenderOutput, K::StorageImageOutput, K::Input},
         3},
        {"compute pass: a buffer and two inputs",
         [](GraphBuilder& g)
         {
             // The buffer output takes slot 0 and the two inputs take slots 1 and 2, even though
             // the call lists the inputs first.
             return g.compute({gfxtest::input(gfx::SlotKind::StorageBuffer), gfxtest::sampledInput()},
                              {gfxtest::bufferOutput(64)});
         },
         {K::BufferOutput, K::Input, K::Input},
         1},
        {"compute pass: image output kinds other than buffer are storage images",
         [](GraphBuilder& g)
         {
             gfx::ResourceOutputDesc odd = gfxtest::imageOutput(gfx::PixelFormat::R8Unorm, 4, 4);
             // The kind is overwritten with 7, which is not the buffer kind, and the case still
             // expects a storage image slot.
             odd.kind = 7;
             // With no inputs, the first input slot is 1, one past the last slot.
             return g.compute({}, {odd});
         },
         {K::StorageImageOutput},
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphBuilder g;
        gfx::RenderGraphNode* node = c.make(g);
        // ASSERT rather than EXPECT, so the per-slot loop below never reads past the node's slots.
        ASSERT_EQ(node->getSlotCount(), c.kinds.size());
        EXPECT_EQ(node->getFirstInputSlot(), c.firstInputSlot);
        // A freshly built node is expected to carry orderIndex -1.
        EXPECT_EQ(node->orderIndex, -1);
        for (uint32_t slot = 0; slot < c.kinds.size(); ++slot)
        {
            // Every slot, inputs included, has its own attachment record that names this node as
            // producer and the slot number as its output index.
            gfx::Attachment* own = gfx::getOutputAttachment(node, slot);
            EXPECT_EQ(own->kind, c.kinds[slot]) << "slot " << slot;
            EXPECT_EQ(own->producer, node);
            EXPECT_EQ(own->outputIndex, slot);
            // Nothing is connected on a freshly built node.
            EXPECT_FALSE(node->isSlotConnected(slot));
        }
    }
}

TEST(RenderGraphModel, GraphTextureHasOneSlotPerLayerAndLevelButOneAttachment)
{
    GraphBuilder g;
    // A cube of 128 by 64 with 6 layers and 4 levels gives 6 × 4 = 24 slots.
    gfx::RenderGraphNode* texture = gfx::createGraphTexture(
        g.stage, gfx::ImageKind::Cube, gfx::PixelFormat::R16G16B16A16Float, 128, 64, 1, 6, 4);
    EXPECT_EQ(texture->type, gfx::NodeType::GraphTexture);
    EXPECT_EQ(texture->getSlotCount(), 24u);
    EXPECT_EQ(texture->getFirstInputSlot(), 0u);
    // A single record covers the whole texture, so only slot 0 has a record of its own.
    ASSERT_EQ(texture->attachments.size(), 1u);
    const gfx::Attachment* whole = gfx::getOutputAttachment(texture, 0);
    EXPECT_EQ(whole->kind, gfx::AttachmentKind::GraphTexture);
    // Slot 0 reports the texture's full 128 by 64 size.
    EXPECT_EQ(gfx::getAttachmentImage(texture, 0).width, 128u);
    EXPECT_EQ(gfx::getAttachmentImage(texture, 0).height, 64u);
    // Slots without an attachment of their own read as empty rather than past the table.
    EXPECT_EQ(gfx::getAttachmentImage(texture, 9).view, nullptr);
}

TEST(RenderGraphModel, ConstantsCarryTheirValueType)
{
    GraphBuilder g;
    // The float components are 0, 0, 0, 1. A constant has no producer node and is kept in the
    // graph's constant list.
    const gfx::Attachment* color = gfx::createConstantColor(g.graph, 0, 0, 0, 1);
    EXPECT_EQ(color->kind, gfx::AttachmentKind::Constant);
    EXPECT_EQ(color->producer, nullptr);
    EXPECT_EQ(color->value.constant.type, gfx::ConstantType::Float);
    EXPECT_EQ(color->value.constant.components.f[0], 0.0f);
    EXPECT_EQ(color->value.constant.components.f[3], 1.0f);
    // The unsigned variant must keep exact integers, including ~0u in its last component.
    const gfx::Attachment* ids = gfx::createConstantColorUint(g.graph, 7, 0, 0, ~0u);
    EXPECT_EQ(ids->value.constant.type, gfx::ConstantType::Uint);
    EXPECT_EQ(ids->value.constant.components.u[0], 7u);
    EXPECT_EQ(ids->value.constant.components.u[3], ~0u);
    // There is one entry per constant created.
    EXPECT_EQ(g.graph->constants.size(), 2u);
}

TEST(RenderGraphModel, SlotImageComesFromWhatFeedsTheSlot)
{
    GraphBuilder g;
    gfx::GraphicsPass* first = g.pass({gfx::PixelFormat::R8G8B8A8Unorm}, {}, {}, 64, 32);
    gfx::GraphicsPass* second =
        g.pass({gfx::PixelFormat::R8G8B8A8Unorm}, {gfxtest::sampledInput()}, {}, 16, 8);
    // The second pass's input slot 1 is fed by the first pass's output slot 0.
    GraphBuilder::connect(second, 1, first, 0);
    // Slot 0 of the second pass is its own output, and here it is fed by a constant.
    gfx::setInputAttachment(second, 0, gfx::createConstantColor(g.graph, 1, 0, 0, 1));
    ASSERT_TRUE(g.compile());

    // Fed by another pass: that pass's image; fed by a constant or unconnected: the node's own.
    EXPECT_EQ(gfx::getAttachmentImage(second, 1).view, gfx::getOutputAttachment(first, 0)->value.image.view);
    // The fed slot reports the first pass's width of 64, not the second pass's own 16.
    EXPECT_EQ(gfx::getAttachmentImage(second, 1).width, 64u);
    EXPECT_EQ(gfx::getAttachmentImage(second, 0).view, gfx::getOutputAttachment(second, 0)->value.image.view);
    EXPECT_EQ(gfx::getAttachmentImage(second, 0).width, 16u);
    EXPECT_EQ(gfx::getAttachmentImage(first, 0).width, 64u);
    // Each pass keeps a distinct image of its own.
    EXPECT_NE(gfx::getAttachmentImage(first, 0).view, gfx::getAttachmentImage(second, 0).view);
    // The description of a slot fed by a constant is the constant's value.
    EXPECT_EQ(gfx::getAttachmentDesc(second, 0).constant.components.f[0], 1.0f);
}

TEST(RenderGraphModel, ReleasedGraphLeavesTheTargetReadyForTheNext)
{
    gfxtest::RecordingBackend backend;
    gfx::ExternalTarget target;
    // The target outlives both graphs, so the two rounds reuse it.
    target.setSlotCount(1);
    for (int round = 0; round < 2; ++round)
    {
        gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 1);
        gfx::addNode(graph, &target);
        // The pass has one presented attachment of 8 by 8 and no inputs or outputs.
        gfx::GraphicsPass* pass = gfx::createGraphicsPass(
            gfx::createStage(graph), gfx::GraphicsPassDesc{1, {gfx::PixelFormat::Presented}, 8, 8}, 0,
            nullptr, 0, nullptr);
        // The pass's output 0 feeds the target's only slot.
        gfx::setInputAttachment(&target, 0, gfx::getOutputAttachment(pass, 0));
        EXPECT_TRUE(gfx::compileRenderGraph(graph));
        gfx::destroyRenderGraph(backend.queue(), graph);
        // Destroying the graph must drop the connection, so the second round starts from an
        // unconnected target, just like the first.
        EXPECT_FALSE(target.isSlotConnected(0));
    }
}

} // namespace

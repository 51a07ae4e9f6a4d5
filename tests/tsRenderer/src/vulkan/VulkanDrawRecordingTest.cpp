/*
 * Records draws, dispatches and dynamic state into byte streams and compares each with a stream
 * built by hand through the same VulkanCommandWriter, so no device is needed. The fixture provides
 * fake integer handles, a pipeline taking two sets, and four descriptor sets whose even ones use a
 * layout with one dynamic offset and odd ones a layout with none. The tests fix which binds the
 * recorder skips or splits into runs, how a slot's dynamic strides shift offsets, the order of
 * dynamic state, and what a refused recording logs and leaves in its stream.
 */
#include "gfx/Gfx.h"
#include "vulkan/VulkanCommandBufferPool.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanRecording.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

// Draw recordings in stream mode, checked byte for byte against the commands they must hold
// (written with the same writer), without a device.
namespace
{

// Turns an integer into a handle so streams carry distinct, recognisable values; nothing ever
// reads through these handles.
template <typename Handle> Handle fake(uint64_t value)
{
    return reinterpret_cast<Handle>(value);
}

class DrawRecording : public ::testing::Test
{
  protected:
    DrawRecording()
    {
        // Set layout 0 has one dynamic binding, set layout 1 none.
        withOffset.dynamicCount = 1;
        for (int i = 0; i < 4; ++i)
        {
            sets[i].set = fake<VkDescriptorSet>(0x100 + i);
            sets[i].layout = i % 2 == 0 ? &withOffset : &plain;
            // Strides start at zero, so the frame slot leaves offsets unchanged unless a test sets
            // them.
            sets[i].dynamicStrides.assign(sets[i].layout->dynamicCount, 0);
        }
        pipeline.pipeline = fake<VkPipeline>(0x10);
        pipeline.layout = fake<VkPipelineLayout>(0x20);
        // Each draw takes two sets, so the flat set arrays below hold two entries per draw, set 0
        // first.
        pipeline.setCount = 2;
        vertexBuffer.buffer = fake<VkBuffer>(0x30);
        indexBuffer.buffer = fake<VkBuffer>(0x40);
    }

    // The expected stream of one draw: optional set bind, buffers, draw.
    void expectDraw(VulkanCommandWriter& out, uint32_t firstSet, std::vector<VkDescriptorSet> bound,
                    std::vector<uint32_t> offsets, uint32_t indexCount)
    {
        // An empty list means the recorder must not bind at all; index and vertex buffers are
        // expected before every draw, even unchanged ones.
        if (!bound.empty())
            out.bindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, firstSet,
                                   uint32_t(bound.size()), bound.data(), uint32_t(offsets.size()),
                                   offsets.empty() ? nullptr : offsets.data());
        out.bindIndexBuffer(indexBuffer.buffer, 0, VK_INDEX_TYPE_UINT32);
        VkBuffer vertex = vertexBuffer.buffer;
        VkDeviceSize zero = 0;
        out.bindVertexBuffers(0, 1, &vertex, &zero);
        out.drawIndexed(indexCount, 1, 0, 0, 0);
    }

    gfx::DescriptorSetLayout withOffset;
    gfx::DescriptorSetLayout plain;
    gfx::DescriptorSet sets[4];
    VulkanGraphicsPipeline pipeline;
    gfx::Buffer vertexBuffer;
    gfx::Buffer indexBuffer;
};

TEST_F(DrawRecording, LeadingUnchangedSetsAreNotBoundAgain)
{
    gfx::DescriptorSet* s0 = &sets[0];
    gfx::DescriptorSet* s1 = &sets[1];
    gfx::DescriptorSet* s0b = &sets[2];
    gfx::DescriptorSet* s1b = &sets[3];
    // Draw 1 binds both; draw 2 is identical; draw 3 changes set 1; draw 4 changes set 0's offset;
    // draw 5 changes set 0 only.
    gfx::DescriptorSet* const drawSets[] = {s0, s1, s0, s1, s0, s1b, s0, s1b, s0b, s1b};
    // One offset per draw, for the single dynamic binding of set 0's layout.
    const uint32_t offsets[] = {64, 64, 64, 128, 128};
    const uint32_t indexCounts[] = {3, 6, 9, 12, 15};
    gfx::Buffer* vertexBuffers[5];
    gfx::Buffer* indexBuffers[5];
    for (int i = 0; i < 5; ++i)
    {
        vertexBuffers[i] = &vertexBuffer;
        indexBuffers[i] = &indexBuffer;
    }

    std::vector<uint8_t> stream;
    VulkanCommandWriter writer(&stream);
    // Slot 0 and zero strides leave every offset as given; index counts and offsets are one per
    // draw.
    vkrecord::recordDraws(writer, pipeline, 0,
                          {5, indexCounts, vertexBuffers, indexBuffers, drawSets, offsets, nullptr, nullptr});

    std::vector<uint8_t> expected;
    VulkanCommandWriter out(&expected);
    out.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
    expectDraw(out, 0, {s0->set, s1->set}, {64}, 3);
    expectDraw(out, 0, {}, {}, 6);
    // Only set 1 changed, so the bind starts at set 1 and carries no offset, its layout having
    // none.
    expectDraw(out, 1, {s1b->set}, {}, 9);
    // A changed offset on set 0 rebinds from set 0 through the last set, taking the unchanged s1b
    // with it.
    expectDraw(out, 0, {s0->set, s1b->set}, {128}, 12);
    expectDraw(out, 0, {s0b->set, s1b->set}, {128}, 15);
    EXPECT_EQ(stream, expected);
}

TEST_F(DrawRecording, AllFramesListHoldsEachSlotsOwnOffsets)
{
    // A per-frame uniform buffer in slices of 256 bytes, bound at offset 64.
    sets[0].dynamicStrides = {256};
    gfx::DescriptorSet* const drawSets[] = {&sets[0], &sets[1], &sets[0], &sets[1]};
    const uint32_t offsets[] = {64, 64};
    const uint32_t indexCounts[] = {3, 3};
    gfx::Buffer* vertexBuffers[] = {&vertexBuffer, &vertexBuffer};
    gfx::Buffer* indexBuffers[] = {&indexBuffer, &indexBuffer};

    VulkanCommandBufferPool pool;
    // One stream per frame slot; gfx::recordDraws writes the same draws into each, with that
    // slot's offsets.
    VulkanCommandList* list = pool.allocateStreamsAllFrames(3);
    gfx::recordDraws(&pipeline, list, 2, indexCounts, vertexBuffers, indexBuffers, drawSets, offsets, nullptr,
                     nullptr);

    ASSERT_EQ(list->entryCount, 3u);
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        SCOPED_TRACE(slot);
        std::vector<uint8_t> expected;
        VulkanCommandWriter out(&expected);
        out.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
        // Slot s binds at 64 + 256 * s, its own slice of the per-frame buffer; the identical
        // second draw binds nothing in any slot.
        expectDraw(out, 0, {sets[0].set, sets[1].set}, {64 + 256 * slot}, 3);
        expectDraw(out, 0, {}, {}, 3);
        EXPECT_EQ(*list->entries[slot].stream(), expected);
    }
    pool.free(list);
}

TEST_F(DrawRecording, DynamicStateAppliesOnlyTheChosenFieldsBackFaceFirst)
{
    // Only viewport and stencil reference are dynamic, so the line width set below must not be
    // written.
    pipeline.dynamicStateBits = gfx::DynamicStateBit::Viewport | gfx::DynamicStateBit::StencilReference;
    const gfx::Viewport viewport{1, 2, 3, 4, 0, 1};
    gfx::DynamicState state{};
    state.viewportCount = 1;
    state.viewports = &viewport;
    state.lineWidth = 5;
    state.frontReference = 7;
    state.backReference = 9;

    std::vector<uint8_t> stream;
    VulkanCommandWriter writer(&stream);
    vkrecord::applyDynamicState(writer, pipeline, state);

    std::vector<uint8_t> expected;
    VulkanCommandWriter out(&expected);
    const VkViewport vkViewport{1, 2, 3, 4, 0, 1};
    out.setViewport(0, 1, &vkViewport);
    // The back-face reference comes before the front one.
    out.setStencilReference(VK_STENCIL_FACE_BACK_BIT, 9);
    out.setStencilReference(VK_STENCIL_FACE_FRONT_BIT, 7);
    EXPECT_EQ(stream, expected);
}

TEST_F(DrawRecording, DispatchBindsEverySetWithItsSlotsOffsets)
{
    sets[0].dynamicStrides = {512};
    gfx::DescriptorSet* const dispatchSets[] = {&sets[0], &sets[1]};
    const uint32_t offsets[] = {32};
    std::vector<uint8_t> stream;
    VulkanCommandWriter writer(&stream);
    // Slot 1 with a 512-byte stride turns the given offset 32 into 544; compute binds both sets in
    // one call from set 0, then dispatches 4 x 5 x 6 groups.
    vkrecord::recordDispatch(writer, fake<VkPipeline>(0x50), fake<VkPipelineLayout>(0x60), 1, 4, 5, 6, 2,
                             dispatchSets, 1, offsets);

    std::vector<uint8_t> expected;
    VulkanCommandWriter out(&expected);
    const VkDescriptorSet handles[] = {sets[0].set, sets[1].set};
    const uint32_t slotOffsets[] = {32 + 512};
    out.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, fake<VkPipeline>(0x50));
    out.bindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, fake<VkPipelineLayout>(0x60), 0, 2, handles, 1,
                           slotOffsets);
    out.dispatch(4, 5, 6);
    EXPECT_EQ(stream, expected);
}

// Layouts with many dynamic bindings, as the opaque routine's (6 in set 0, 2 in the object set) and
// beyond: every offset the layouts declare is bound, whatever the way of drawing, or the draw is
// refused with an Error line when a recording could not hold its bind; a set left out of a layout
// with a gap is never bound.
TEST_F(DrawRecording, BindsEveryDeclaredOffsetLeavesGapsUnboundAndRefusesWhatCannotBeHeld)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> dynamicCounts; // per set; `gap` for a set the layout leaves out
        bool fits;
    };
    // Marks a set the layout leaves out: it is passed as null, and its layout object stays unused.
    constexpr uint64_t gap = ~0ull;
    for (const Case& c : {Case{"opaque routine", {6, 2}, true}, Case{"gap in set 1", {1, gap, 2}, true},
                          Case{"24 offsets", {16, 8}, true}, Case{"129 offsets", {100, 29}, false}})
    {
        SCOPED_TRACE(c.name);
        const uint32_t setCount = uint32_t(c.dynamicCounts.size());
        std::vector<gfx::DescriptorSetLayout> layouts(setCount);
        std::vector<gfx::DescriptorSet> setObjects(setCount);
        std::vector<gfx::DescriptorSet*> drawSets;
        uint64_t offsetCount = 0;
        for (uint32_t k = 0; k < setCount; ++k)
        {
            if (c.dynamicCounts[k] == gap)
            {
                drawSets.push_back(nullptr);
                continue;
            }
            layouts[k].dynamicCount = c.dynamicCounts[k];
            setObjects[k].set = fake<VkDescriptorSet>(0x200 + k);
            setObjects[k].layout = &layouts[k];
            setObjects[k].dynamicStrides.assign(c.dynamicCounts[k], 1024);
            drawSets.push_back(&setObjects[k]);
            offsetCount += c.dynamicCounts[k];
        }
        std::vector<uint32_t> offsets(offsetCount);
        // Offsets run 1, 2, 3, ... so each bound offset shows which position it came from.
        std::iota(offsets.begin(), offsets.end(), 1u);
        pipeline.setCount = setCount;
        const uint32_t indexCount = 3;
        gfx::Buffer* vertexBuffers[] = {&vertexBuffer};
        gfx::Buffer* indexBuffers[] = {&indexBuffer};
        // Every stride is 1024, so in slot 1 each expected offset is its given value plus 1024.
        const uint32_t slot = 1;

        // What each way must hold: the sets in runs that skip gaps, with the slot's offsets.
        const auto writeBinds = [&](VulkanCommandWriter& out, VkPipelineBindPoint bindPoint)
        {
            uint64_t offsetAt = 0;
            // A null set ends a run: for {1, gap, 2} this writes set 0 with offset 1025, then the
            // sets from 2 with 1026 and 1027.
            for (uint32_t first = 0; first < setCount;)
            {
                if (!drawSets[first])
                {
                    ++first;
                    continue;
                }
                std::vector<VkDescriptorSet> run;
                std::vector<uint32_t> runOffsets;
                uint32_t end = first;
                for (; end < setCount && drawSets[end]; ++end)
                {
                    run.push_back(drawSets[end]->set);
                    for (uint64_t j = 0; j < c.dynamicCounts[end]; ++j)
                        runOffsets.push_back(offsets[offsetAt++] + 1024 * slot);
                }
                out.bindDescriptorSets(bindPoint, pipeline.layout, first, uint32_t(run.size()), run.data(),
                                       uint32_t(runOffsets.size()), runOffsets.empty() ? nullptr : runOffsets.data());
                first = end;
            }
        };

        std::vector<uint8_t> drawn, indirect, dispatched;
        VulkanCommandWriter drawWriter(&drawn), indirectWriter(&indirect), dispatchWriter(&dispatched);
        gfx::IndirectDrawRecord record{};
        testing::internal::CaptureStdout();
        vkrecord::recordDraws(drawWriter, pipeline, slot,
                              {1, &indexCount, vertexBuffers, indexBuffers, drawSets.data(), offsets.data(),
                               nullptr, nullptr});
        // The same single draw, recorded as one indirect draw from the fake buffer at offset 0.
        vkrecord::recordIndirectDraws(indirectWriter, pipeline, slot,
                                      {1, &indexCount, vertexBuffers, indexBuffers, drawSets.data(),
                                       offsets.data(), nullptr, nullptr},
                                      fake<VkBuffer>(0x70), 0, &record, 0);
        // Dispatch takes the total offset count, 129 in the last case, which it checks against
        // what its sets take.
        vkrecord::recordDispatch(dispatchWriter, fake<VkPipeline>(0x50), pipeline.layout, slot, 1, 1, 1,
                                 setCount, drawSets.data(), uint32_t(offsetCount), offsets.data());
        const std::string log = testing::internal::GetCapturedStdout();

        std::vector<uint8_t> expectDrawn, expectIndirect, expectDispatched;
        VulkanCommandWriter outDraw(&expectDrawn), outIndirect(&expectIndirect), outDispatch(&expectDispatched);
        outDraw.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
        outIndirect.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
        // Both graphics streams already hold the pipeline bind; when the case does not fit, that
        // bind is all they may hold, while the refused dispatch must write nothing.
        if (c.fits)
        {
            EXPECT_EQ(log, "");
            writeBinds(outDraw, VK_PIPELINE_BIND_POINT_GRAPHICS);
            // The sets were bound by writeBinds, so the draw is expected with no bind of its own.
            expectDraw(outDraw, 0, {}, {}, indexCount);
            writeBinds(outIndirect, VK_PIPELINE_BIND_POINT_GRAPHICS);
            outIndirect.bindIndexBuffer(indexBuffer.buffer, 0, VK_INDEX_TYPE_UINT32);
            VkBuffer vertex = vertexBuffer.buffer;
            VkDeviceSize zero = 0;
            outIndirect.bindVertexBuffers(0, 1, &vertex, &zero);
            outIndirect.drawIndexedIndirect(fake<VkBuffer>(0x70), 0, 1, 0);
            outDispatch.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, fake<VkPipeline>(0x50));
            writeBinds(outDispatch, VK_PIPELINE_BIND_POINT_COMPUTE);
            outDispatch.dispatch(1, 1, 1);
        }
        else
        {
            // With 129 offsets over two sets, each of the three ways logs its own refusal naming
            // both counts.
            for (const char* what : {"[ERROR] Draw skipped", "[ERROR] Indirect draw skipped", "[ERROR] Dispatch skipped"})
                EXPECT_NE(log.find(std::string(what) + ": it binds 2 descriptor sets with 129 dynamic offsets"),
                          std::string::npos)
                    << log;
        }
        EXPECT_EQ(drawn, expectDrawn);
        EXPECT_EQ(indirect, expectIndirect);
        EXPECT_EQ(dispatched, expectDispatched);
    }
}

TEST_F(DrawRecording, DispatchWhoseOffsetCountDiffersFromItsSetsIsRefused)
{
    gfx::DescriptorSet* const dispatchSets[] = {&sets[0], &sets[1]}; // they take one offset
    const uint32_t offsets[] = {32, 64};
    // Too few and too many offsets are both refused, and the dispatch writes nothing at all, not
    // even its pipeline bind.
    for (uint32_t given : {0u, 2u})
    {
        std::vector<uint8_t> stream;
        VulkanCommandWriter writer(&stream);
        testing::internal::CaptureStdout();
        vkrecord::recordDispatch(writer, fake<VkPipeline>(0x50), fake<VkPipelineLayout>(0x60), 0, 1, 1, 1, 2,
                                 dispatchSets, given, offsets);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(stream.empty());
        EXPECT_NE(log.find("[ERROR] Dispatch skipped: it gives " + std::to_string(given) +
                           " dynamic offsets where its sets take 1"),
                  std::string::npos)
            << log;
    }
}

} // namespace

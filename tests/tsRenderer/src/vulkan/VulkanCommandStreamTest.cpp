/*
 * Tests the byte-stream encoding of Vulkan commands. A VulkanCommandWriter built with a byte
 * vector appends packed little-endian records: a four-byte opcode, fixed fields, then any arrays.
 * Built with a command buffer and a function table, the writer issues the calls directly instead.
 * VulkanCommandReplayer reads a stream back and issues the same calls through a table.
 * recordingTable logs each call as a text line in issued, so direct recording and replay can be
 * compared as strings. The tests cover record sizes, byte order, round trips, unknown opcodes,
 * oversized counts and truncated streams.
 */
#include "vulkan/VulkanCommandReplayer.h"
#include "vulkan/VulkanCommandWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Every command issued through the recording table, as text with its arguments.
std::vector<std::string> issued;

// The fold expression writes a space before each argument, so note("dispatch", 8, 4, 2) yields
// "dispatch 8 4 2". Enum arguments print as their integer values.
template <typename... Args> void note(const char* name, Args... args)
{
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    issued.push_back(line.str());
}

// Turns a handle into its integer value so the log shows which fake handle was passed.
uint64_t raw(const void* handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// The lambdas capture nothing, so they convert to plain function pointers. Aggregate
// initialization matches them to the members of VulkanCommandFunctions by position, so their order
// must follow that struct's member order. Array arguments are logged one element per indented
// line.
const VulkanCommandFunctions recordingTable = {
    [](VkCommandBuffer, VkPipelineBindPoint p, VkPipeline h) { note("bindPipeline", p, raw(h)); },
    [](VkCommandBuffer, uint32_t x, uint32_t y, uint32_t z) { note("dispatch", x, y, z); },
    [](VkCommandBuffer, VkBuffer b, VkDeviceSize o, VkIndexType t) { note("bindIndexBuffer", raw(b), o, t); },
    [](VkCommandBuffer, uint32_t first, uint32_t count, const VkBuffer* b, const VkDeviceSize* o)
    {
        note("bindVertexBuffers", first, count);
        for (uint32_t i = 0; i < count; ++i)
            note("  vertexBuffer", raw(b[i]), o[i]);
    },
    [](VkCommandBuffer, VkBuffer b, VkDeviceSize o, uint32_t n, uint32_t s)
    { note("drawIndexedIndirect", raw(b), o, n, s); },
    [](VkCommandBuffer, uint32_t a, uint32_t b, uint32_t c, int32_t d, uint32_t e)
    { note("drawIndexed", a, b, c, d, e); },
    [](VkCommandBuffer, VkPipelineBindPoint p, VkPipelineLayout l, uint32_t first, uint32_t count,
       const VkDescriptorSet* sets, uint32_t offsetCount, const uint32_t* offsets)
    {
        note("bindDescriptorSets", p, raw(l), first, count, offsetCount);
        for (uint32_t i = 0; i < count; ++i)
            note("  set", raw(sets[i]));
        for (uint32_t i = 0; i < offsetCount; ++i)
            note("  offset", offsets[i]);
    },
    [](VkCommandBuffer, VkPipelineStageFlags src, VkPipelineStageFlags dst, VkDependencyFlags flags,
       uint32_t m, const VkMemoryBarrier*, uint32_t b, const VkBufferMemoryBarrier*, uint32_t i,
       const VkImageMemoryBarrier* images)
    {
        note("pipelineBarrier", src, dst, flags, m, b, i);
        for (uint32_t k = 0; k < i; ++k)
            note("  image", raw(images[k].image), images[k].oldLayout, images[k].newLayout,
                 images[k].subresourceRange.levelCount);
    },
    [](VkCommandBuffer, uint32_t first, uint32_t count, const VkViewport* v)
    {
        note("setViewport", first, count);
        for (uint32_t i = 0; i < count; ++i)
            note("  viewport", v[i].x, v[i].y, v[i].width, v[i].height, v[i].minDepth, v[i].maxDepth);
    },
    [](VkCommandBuffer, uint32_t first, uint32_t count, const VkRect2D* r)
    {
        note("setScissor", first, count);
        for (uint32_t i = 0; i < count; ++i)
            note("  scissor", r[i].offset.x, r[i].offset.y, r[i].extent.width, r[i].extent.height);
    },
    [](VkCommandBuffer, float w) { note("setLineWidth", w); },
    [](VkCommandBuffer, float a, float b, float c) { note("setDepthBias", a, b, c); },
    [](VkCommandBuffer, const float c[4]) { note("setBlendConstants", c[0], c[1], c[2], c[3]); },
    [](VkCommandBuffer, float a, float b) { note("setDepthBounds", a, b); },
    [](VkCommandBuffer, VkStencilFaceFlags f, uint32_t v) { note("setStencilCompareMask", f, v); },
    [](VkCommandBuffer, VkStencilFaceFlags f, uint32_t v) { note("setStencilWriteMask", f, v); },
    [](VkCommandBuffer, VkStencilFaceFlags f, uint32_t v) { note("setStencilReference", f, v); },
};

// Makes a handle from an integer without a device; these handles are only compared and printed,
// never used by Vulkan.
template <typename Handle> Handle fake(uint64_t value)
{
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(value));
}

std::vector<std::string> replay(const std::vector<uint8_t>& stream)
{
    issued.clear();
    // The command buffer is null because every call goes to recordingTable, which ignores it.
    VulkanCommandReplayer replayer(VK_NULL_HANDLE, &stream, recordingTable);
    replayer.executeAll();
    return issued;
}

// What a writer in direct mode issues for the same calls.
std::vector<std::string> direct(const std::function<void(VulkanCommandWriter&)>& record)
{
    issued.clear();
    // A non-null command buffer and a table put the writer in direct mode, so each call reaches
    // recordingTable at once.
    VulkanCommandWriter writer(fake<VkCommandBuffer>(1), recordingTable);
    record(writer);
    return issued;
}

std::vector<uint8_t> streamOf(const std::function<void(VulkanCommandWriter&)>& record)
{
    std::vector<uint8_t> stream;
    // Given only a byte vector, the writer appends records instead of issuing calls.
    VulkanCommandWriter writer(&stream);
    record(writer);
    return stream;
}

void recordTypicalDraw(VulkanCommandWriter& w)
{
    // The first set's value uses all eight bytes, so a truncated or reordered handle would show up
    // in the log. The drawIndexed vertex offset of -3 checks that signed values survive the round
    // trip.
    VkDescriptorSet sets[] = {fake<VkDescriptorSet>(0x1111222233334444), fake<VkDescriptorSet>(0x55)};
    uint32_t dynamicOffset = 576;
    VkBuffer vertexBuffer = fake<VkBuffer>(0xABCDEF0012345678);
    VkDeviceSize vertexOffset = 0;
    w.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, fake<VkPipeline>(0x7));
    w.bindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, fake<VkPipelineLayout>(0x9), 0, 2, sets, 1,
                         &dynamicOffset);
    w.bindIndexBuffer(fake<VkBuffer>(0x42), 0, VK_INDEX_TYPE_UINT32);
    w.bindVertexBuffers(0, 1, &vertexBuffer, &vertexOffset);
    w.drawIndexed(36, 1, 6, -3, 0);
}

TEST(VulkanCommandStream, RecordSizesFollowTheFixedLayout)
{
    VkBuffer buffers[3] = {};
    VkDeviceSize offsets[3] = {};
    VkDescriptorSet sets[3] = {};
    uint32_t dynamicOffsets[5] = {};
    VkViewport viewports[2] = {};
    VkRect2D scissors[2] = {};
    float blend[4] = {};
    const struct
    {
        const char* name;
        std::function<void(VulkanCommandWriter&)> record;
        uint64_t size;
    } cases[] = {
        {"bindPipeline", [](auto& w) { w.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, VK_NULL_HANDLE); }, 16},
        {"dispatch", [](auto& w) { w.dispatch(1, 2, 3); }, 16},
        {"bindIndexBuffer", [](auto& w) { w.bindIndexBuffer(VK_NULL_HANDLE, 8, VK_INDEX_TYPE_UINT32); }, 24},
        {"bindVertexBuffers x0", [&](auto& w) { w.bindVertexBuffers(0, 0, buffers, offsets); }, 12},
        {"bindVertexBuffers x3", [&](auto& w) { w.bindVertexBuffers(0, 3, buffers, offsets); }, 60},
        {"drawIndexedIndirect", [](auto& w) { w.drawIndexedIndirect(VK_NULL_HANDLE, 0, 1, 0); }, 28},
        {"drawIndexed", [](auto& w) { w.drawIndexed(3, 1, 0, 0, 0); }, 24},
        {"bindDescriptorSets 3 sets 5 offsets",
         [&](auto& w) {
             w.bindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, VK_NULL_HANDLE, 0, 3, sets, 5,
                                  dynamicOffsets);
         },
         28 + 24 + 20},
        {"setViewport x2", [&](auto& w) { w.setViewport(0, 2, viewports); }, 60},
        {"setScissor x2", [&](auto& w) { w.setScissor(0, 2, scissors); }, 44},
        {"setLineWidth", [](auto& w) { w.setLineWidth(1.0f); }, 8},
        {"setDepthBias", [](auto& w) { w.setDepthBias(1, 2, 3); }, 16},
        {"setBlendConstants", [&](auto& w) { w.setBlendConstants(blend); }, 20},
        {"setDepthBounds", [](auto& w) { w.setDepthBounds(0, 1); }, 12},
        {"setStencilCompareMask", [](auto& w) { w.setStencilCompareMask(1, 2); }, 12},
        {"setStencilWriteMask", [](auto& w) { w.setStencilWriteMask(1, 2); }, 12},
        {"setStencilReference", [](auto& w) { w.setStencilReference(1, 2); }, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(streamOf(c.record).size(), c.size) << c.name;
}

TEST(VulkanCommandStream, BytesAreLittleEndianAndPackedWithoutAlignment)
{
    std::vector<uint8_t> stream =
        streamOf([](VulkanCommandWriter& w)
                 { w.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, fake<VkPipeline>(0x0102030405060708)); });
    // Opcode 0 and bind point 1 (compute) as four little-endian bytes each, then the handle with
    // its lowest byte first and no padding in between.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(stream, expected);
}

TEST(VulkanCommandStream, TypicalDrawIs140BytesAndReplaysLikeDirectRecording)
{
    std::vector<uint8_t> stream = streamOf(recordTypicalDraw);
    // bindPipeline 16, bindDescriptorSets 28 + 2 × 8 + 4 = 48, bindIndexBuffer 24, one vertex
    // buffer 12 + 16 = 28, drawIndexed 24.
    EXPECT_EQ(stream.size(), 16u + 48 + 24 + 28 + 24);

    std::vector<std::string> expected = direct(recordTypicalDraw);
    EXPECT_EQ(replay(stream), expected);
    // Graphics is bind point 0, and 7 is the fake pipeline handle.
    EXPECT_EQ(expected.front(), "bindPipeline 0 7");
    EXPECT_EQ(expected.back(), "drawIndexed 36 1 6 -3 0");
}

TEST(VulkanCommandStream, EveryRecordReplaysWithItsArgumentsInWrittenOrder)
{
    auto everything = [](VulkanCommandWriter& w)
    {
        VkBuffer buffers[] = {fake<VkBuffer>(10), fake<VkBuffer>(11)};
        VkDeviceSize offsets[] = {64, 128};
        VkViewport viewports[] = {{0, 0, 64, 32, 0, 1}, {1.5f, 2.5f, 3, 4, 0.25f, 0.75f}};
        VkRect2D scissors[] = {{{-1, 2}, {3, 4}}};
        float blend[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        w.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, fake<VkPipeline>(3));
        // Zero sets and zero offsets with null arrays check that an empty array writes and replays
        // without touching the pointers.
        w.bindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, fake<VkPipelineLayout>(4), 1, 0, nullptr, 0,
                             nullptr);
        w.dispatch(8, 4, 2);
        w.bindVertexBuffers(2, 2, buffers, offsets);
        w.drawIndexedIndirect(fake<VkBuffer>(12), 404, 1, 0);
        w.setViewport(0, 2, viewports);
        w.setScissor(1, 1, scissors);
        w.setLineWidth(2.5f);
        w.setDepthBias(1.25f, 0.5f, -2.0f);
        w.setBlendConstants(blend);
        w.setDepthBounds(0.125f, 0.875f);
        w.setStencilCompareMask(VK_STENCIL_FACE_BACK_BIT, 0xF0);
        w.setStencilWriteMask(VK_STENCIL_FACE_FRONT_BIT, 0x0F);
        w.setStencilReference(VK_STENCIL_FACE_BACK_BIT, 7);
    };
    std::vector<std::string> expected = direct(everything);
    EXPECT_EQ(expected.size(), 19u); // 14 commands, 2 vertex buffers, 2 viewports, 1 scissor
    EXPECT_EQ(replay(streamOf(everything)), expected);
}

TEST(VulkanCommandStream, EmptyStreamReplaysNothing)
{
    EXPECT_TRUE(replay({}).empty());
}

TEST(VulkanCommandStream, UnknownOpcodeConsumesOnlyItsFourBytes)
{
    // 17 is used here as an opcode the replayer does not handle. It must skip just those four
    // bytes and then decode the dispatch that follows.
    std::vector<uint8_t> stream = {17, 0, 0, 0};
    std::vector<uint8_t> dispatch = streamOf([](VulkanCommandWriter& w) { w.dispatch(1, 1, 1); });
    stream.insert(stream.end(), dispatch.begin(), dispatch.end());
    EXPECT_EQ(replay(stream), std::vector<std::string>{"dispatch 1 1 1"});
}

TEST(VulkanCommandStream, BarrierRecordWithOneImageBarrierAdvancesBy100Bytes)
{
    std::vector<uint8_t> stream;
    // The barrier record is built field by field with the appender: seven 32-bit fields (28 bytes)
    // and then the VkImageMemoryBarrier struct written whole. A replayer offset of 100 after the
    // first record therefore means the struct occupies the remaining 72 bytes.
    ts::CommandStreamAppender out(&stream);
    out.put(uint32_t(VulkanCommandOp::PipelineBarrier));
    out.put(uint32_t(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT));
    out.put(uint32_t(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT));
    out.put(uint32_t(0));
    out.put(uint32_t(0));
    out.put(uint32_t(0));
    out.put(uint32_t(1));
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    barrier.image = fake<VkImage>(0x99);
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 3, 0, 1};
    out.put(barrier);
    out.put(uint32_t(VulkanCommandOp::SetLineWidth));
    out.put(1.0f);

    issued.clear();
    VulkanCommandReplayer replayer(VK_NULL_HANDLE, &stream, recordingTable);
    replayer.executeNext();
    EXPECT_EQ(replayer.readOffset(), 100u);
    replayer.executeNext();
    EXPECT_TRUE(replayer.atEnd());
    // The fake image 0x99 logs as 153, followed by the two layouts and the level count of 3 from
    // the subresource range.
    EXPECT_EQ(issued, (std::vector<std::string>{"pipelineBarrier 65536 128 0 0 0 1", "  image 153 0 5 3",
                                                "setLineWidth 1"}));
}

TEST(VulkanCommandStream, RecordsBeyondTheReplayLimitsAreSkippedNotCopied)
{
    // Each count is one over the replayer's limit. Each oversized record must be skipped whole,
    // with no call issued, and the replayer must still land on the dispatch that follows.
    std::vector<VkBuffer> buffers(vkstream::maxVertexBuffers + 1, fake<VkBuffer>(5));
    std::vector<VkDeviceSize> offsets(buffers.size(), 0);
    std::vector<VkDescriptorSet> sets(vkstream::maxDescriptorSets + 1, fake<VkDescriptorSet>(6));
    std::vector<VkViewport> viewports(vkstream::maxViewports + 1, VkViewport{});
    std::vector<uint8_t> stream = streamOf(
        [&](VulkanCommandWriter& w)
        {
            w.bindVertexBuffers(0, uint32_t(buffers.size()), buffers.data(), offsets.data());
            w.bindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, VK_NULL_HANDLE, 0, uint32_t(sets.size()),
                                 sets.data(), 0, nullptr);
            w.setViewport(0, uint32_t(viewports.size()), viewports.data());
            w.dispatch(2, 2, 2);
        });
    EXPECT_EQ(replay(stream), std::vector<std::string>{"dispatch 2 2 2"});
}

TEST(VulkanCommandStream, TruncatedRecordsStopAtTheEndOfTheStream)
{
    // With the typical draw, bindPipeline fills bytes 0..16 and bindDescriptorSets has its header
    // at 16..44 and its sets at 44..60. The cuts at 50 and 20 fall in that record, and 2 falls
    // inside the first opcode.
    std::vector<uint8_t> whole = streamOf(recordTypicalDraw);
    // Cut inside the descriptor-set arrays, inside a fixed payload, and inside an opcode.
    for (size_t cut : {size_t(50), size_t(20), size_t(2)})
    {
        std::vector<uint8_t> stream(whole.begin(), whole.begin() + cut);
        issued.clear();
        VulkanCommandReplayer replayer(VK_NULL_HANDLE, &stream, recordingTable);
        replayer.executeAll();
        // Each truncated stream must end with the replayer at its end without reading past it. The
        // bound of two lines leaves no room for the later records of the draw to be issued.
        EXPECT_TRUE(replayer.atEnd()) << cut;
        EXPECT_LE(issued.size(), 2u) << cut;
    }
}

} // namespace

/*
 * Checks the GL command stream. A GLCommandWriter packs each call into a GLCommandList's byte
 * vector as an opcode word followed by its arguments, and replayCommandList walks those bytes and
 * issues the calls they name. GLRecordingFake records each issued call as a name with its
 * arguments as doubles, so every test writes a list, replays it and compares the recorded calls.
 * Some tests replace single gl entries with their own lambdas to inspect pointer arguments, and
 * the calls they replace then no longer appear in the fake's record.
 */
#include "opengl/GLCommandStream.h"

#include "GLRecordingFake.h"

#include <functional>
#include <gtest/gtest.h>

using gltest::GLCall;
using gltest::GLRecordingFake;

namespace
{

// Each case holds one writer call, the size of the record it must produce, and the call that
// replay must issue.
struct RecordCase
{
    const char* name;
    std::function<void(GLCommandWriter&)> write;
    uint64_t bytes; // opcode included
    // Only the leading arguments listed here are compared, since the recorded call may carry more.
    GLCall replayed;
};

// These are the clear values that the clear records carry inline; the replayed call's pointer
// argument is not compared.
const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
const uint32_t colourUint[4] = {1, 2, 3, 4};
const int32_t depthInt[1] = {-7};

std::vector<RecordCase> recordCases()
{
    // Each size is a 4-byte opcode plus each argument's width. The viewport record is 4 + 4 × 4 =
    // 20 bytes. A bool takes one byte, so depthMask is 4 + 1 = 5. bindBufferRange carries a 64-bit
    // offset and size, giving 4 + 3 × 4 + 2 × 8 = 32. A colour clear carries its four values
    // inline, giving 4 + 4 + 4 + 16 = 28.
    return {
        {"viewport",
         [](GLCommandWriter& w) { w.viewport(-1, 2, 64, 32); },
         20,
         {"glViewport", {-1, 2, 64, 32}}},
        {"depth range",
         [](GLCommandWriter& w) { w.depthRangef(0.0f, 0.5f); },
         12,
         {"glDepthRangef", {0, 0.5}}},
        {"one bool", [](GLCommandWriter& w) { w.depthMask(true); }, 5, {"glDepthMask", {1}}},
        {"float and bool",
         [](GLCommandWriter& w) { w.sampleCoverage(0.5f, true); },
         9,
         {"glSampleCoverage", {0.5, 1}}},
        {"four bools",
         [](GLCommandWriter& w) { w.colorMaski(2, true, false, true, false); },
         12,
         {"glColorMaski", {2, 1, 0, 1, 0}}},
        {"image binding",
         [](GLCommandWriter& w) { w.bindImageTexture(1, 9, 2, true, 0, GL_WRITE_ONLY, GL_RGBA8); },
         29,
         {"glBindImageTexture", {1, 9, 2, 1, 0, GL_WRITE_ONLY, GL_RGBA8}}},
        {"signed reference",
         [](GLCommandWriter& w) { w.stencilFuncSeparate(GL_FRONT, GL_LESS, -3, 0xFF); },
         20,
         {"glStencilFuncSeparate", {GL_FRONT, GL_LESS, -3, 0xFF}}},
        {"64-bit range",
         [](GLCommandWriter& w) { w.bindBufferRange(GL_UNIFORM_BUFFER, 3, 7, 256, 112); },
         32,
         {"glBindBufferRange", {GL_UNIFORM_BUFFER, 3, 7, 256, 112}}},
        {"vertex buffer",
         [](GLCommandWriter& w) { w.bindVertexBuffer(0, 5, 96, 24); },
         28,
         {"glBindVertexBuffer", {0, 5, 96, 24}}},
        {"indexed draw",
         [](GLCommandWriter& w) { w.drawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, 12); },
         24,
         {"glDrawElements", {GL_TRIANGLES, 36, GL_UNSIGNED_INT, 12}}},
        {"colour clear",
         [](GLCommandWriter& w) { w.clearBufferfv(GL_COLOR, 1, colour); },
         28,
         {"glClearBufferfv", {GL_COLOR, 1}}},
        {"unsigned colour clear",
         [](GLCommandWriter& w) { w.clearBufferuiv(GL_COLOR, 0, colourUint); },
         28,
         {"glClearBufferuiv", {GL_COLOR, 0}}},
        {"depth clear",
         [](GLCommandWriter& w) { w.clearBufferiv(GL_DEPTH, 0, depthInt); },
         16,
         {"glClearBufferiv", {GL_DEPTH, 0}}},
        {"memory barrier",
         [](GLCommandWriter& w) { w.memoryBarrier(0x2000); },
         8,
         {"glMemoryBarrier", {0x2000}}},
    };
}

} // namespace

// Each record is its opcode and its arguments at their own widths, and replays as the call it names
// with the arguments it was written with (the clears' pointer argument aside).
TEST(GLCommandStream, RecordsPackArgumentsAndReplayAsTheirCalls)
{
    GLRecordingFake fake;
    for (const RecordCase& c : recordCases())
    {
        SCOPED_TRACE(c.name);
        GLCommandList list;
        GLCommandWriter writer(list);
        c.write(writer);
        // The record size is checked before replay, so a packing error shows up even if replay
        // happens to read the record back correctly.
        EXPECT_EQ(list.bytes.size(), c.bytes);

        // The fake is cleared so only this case's replay is seen.
        fake.clear();
        replayCommandList(nullptr, list);
        // One record must replay as exactly one call.
        ASSERT_EQ(fake.calls().size(), 1u);
        const GLCall& call = fake.calls()[0];
        EXPECT_EQ(call.name, c.replayed.name);
        // The fake may hold more arguments than the case lists, such as the clears' pointer, so
        // only the listed prefix is compared.
        ASSERT_GE(call.args.size(), c.replayed.args.size());
        for (size_t i = 0; i < c.replayed.args.size(); ++i)
            EXPECT_DOUBLE_EQ(call.args[i], c.replayed.args[i]) << "argument " << i;
    }
}

// The inline clear values reach the call: four for a colour buffer, one for depth.
TEST(GLCommandStream, ClearValuesTravelInline)
{
    GLRecordingFake fake;
    // These are static because the capture-free lambdas stored in the gl entries cannot capture
    // locals.
    static float seen[4];
    static int32_t seenDepth;
    // Assigned after the fake is built, these lambdas replace its entries for the two clears.
    gl.ClearBufferfv = [](GLenum, GLint, const GLfloat* values) { std::copy(values, values + 4, seen); };
    gl.ClearBufferiv = [](GLenum, GLint, const GLint* values) { seenDepth = values[0]; };
    GLCommandList list;
    GLCommandWriter writer(list);
    writer.clearBufferfv(GL_COLOR, 0, colour);
    writer.clearBufferiv(GL_DEPTH, 0, depthInt);
    replayCommandList(nullptr, list);
    EXPECT_EQ(std::vector<float>(seen, seen + 4), std::vector<float>(colour, colour + 4));
    // The value -7 checks that the sign survives the inline copy.
    EXPECT_EQ(seenDepth, -7);
}

// Records the back end never writes still replay: draw buffers and buffer data with their inline
// arrays, and the next record after them is read from the right place.
TEST(GLCommandStream, InlineArraysAreConsumedWhole)
{
    GLRecordingFake fake;
    static std::vector<uint32_t> buffers;
    static std::vector<uint8_t> data;
    gl.DrawBuffers = [](GLsizei n, const GLenum* values) { buffers.assign(values, values + n); };
    gl.BufferSubData = [](GLenum, GLintptr, GLsizeiptr size, const void* bytes)
    {
        const auto* b = static_cast<const uint8_t*>(bytes);
        data.assign(b, b + size);
    };
    GLCommandList list;
    GLCommandWriter writer(list);
    // The record is built by hand with record: the count 2 followed by that many enums.
    writer.record(GLCommandOp::DrawBuffers, uint32_t(2), uint32_t(GL_COLOR_ATTACHMENT0),
                  uint32_t(GL_COLOR_ATTACHMENT1));
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    // The header gives buffer 9, offset 16 and size 5, and putBytes appends the five data bytes.
    // Replay must step over all of them to find the depthFunc record.
    writer.record(GLCommandOp::BufferSubData, uint32_t(9), uint64_t(16), uint64_t(sizeof(bytes)));
    writer.putBytes(bytes, sizeof(bytes));
    writer.depthFunc(GL_LEQUAL);
    replayCommandList(nullptr, list);

    EXPECT_EQ(buffers, (std::vector<uint32_t>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1}));
    EXPECT_EQ(data, std::vector<uint8_t>(bytes, bytes + 5));
    // DrawBuffers and BufferSubData were replaced above, so the fake lists only the glBindBuffer
    // issued for the upload and the glDepthFunc that follows.
    EXPECT_EQ(fake.names(), (std::vector<std::string>{"glBindBuffer", "glDepthFunc"}));
    EXPECT_DOUBLE_EQ(fake.named("glBindBuffer")[0].args[0], GL_COPY_WRITE_BUFFER);
    EXPECT_DOUBLE_EQ(fake.named("glDepthFunc")[0].args[0], GL_LEQUAL);
}

// An unknown opcode is only its own word; a record whose inline data runs past the end issues
// nothing; an empty list issues nothing.
TEST(GLCommandStream, UnknownAndTruncatedRecordsIssueNothing)
{
    GLRecordingFake fake;
    GLCommandList list;
    GLCommandWriter writer(list);
    // GLCommandOpCount is one past the last opcode. Replay must skip only its opcode word and then
    // read glEnable.
    writer.record(static_cast<GLCommandOp>(GLCommandOpCount));
    writer.enable(GL_BLEND);
    // This header claims 1000 inline bytes but none follow, so replay must stop without issuing
    // glBindBuffer or the upload.
    writer.record(GLCommandOp::BufferSubData, uint32_t(9), uint64_t(0), uint64_t(1000));
    replayCommandList(nullptr, list);
    EXPECT_EQ(fake.names(), std::vector<std::string>{"glEnable"});

    fake.clear();
    // A list built empty issues no calls.
    replayCommandList(nullptr, GLCommandList{});
    EXPECT_TRUE(fake.calls().empty());
}

// A rewound list keeps its capacity and forgets its records and last pipeline.
TEST(GLCommandStream, RewindEmptiesTheList)
{
    GLCommandList list;
    GLCommandWriter(list).viewport(0, 0, 1, 1);
    // Any non-null pointer would do here, so the list's own address is used.
    list.lastPipeline = &list;
    const size_t capacity = list.bytes.capacity();
    list.rewind();
    EXPECT_TRUE(list.bytes.empty());
    EXPECT_EQ(list.lastPipeline, nullptr);
    // rewind clears the bytes without releasing their storage.
    EXPECT_EQ(list.bytes.capacity(), capacity);
}

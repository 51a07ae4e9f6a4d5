// Pipelines' state and draws as recorded command lists, replayed through the recording fake.

#include "GLRecordingFake.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLDescriptorSets.h"
#include "opengl/GLDevice.h"
#include "opengl/GLPipelines.h"
#include "opengl/GLRecording.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using gltest::GLRecordingFake;

// Counts the matching entries in the shared log, which holds only the calls made since the last
// replay() or clear.
size_t countCalls(const char* name)
{
    const auto& calls = gltest::fakeState().calls;
    return size_t(std::count_if(calls.begin(), calls.end(), [&](const gltest::GLCall& c) { return c.name == name; }));
}

// Returns the first match. The pointer points into the log, so the next logged call or clear can
// invalidate it.
const gltest::GLCall* findCall(const char* name)
{
    for (const gltest::GLCall& call : gltest::fakeState().calls)
        if (call.name == name)
            return &call;
    return nullptr;
}

// The log is cleared first, so counts taken afterwards describe this replay alone; the returned
// copy stays valid after later replays.
std::vector<gltest::GLCall> replay(const GLCommandList& list)
{
    gltest::fakeState().calls.clear();
    replayCommandList(nullptr, list);
    return gltest::fakeState().calls;
}

// A pipeline of one set holding one dynamic uniform buffer, made without GL.
struct RecordingScene
{
    // Both sets are written with the same buffer and a 64-byte range, so they differ only in
    // identity. The tests rely on this to tell a set change apart from an offset change.
    RecordingScene()
    {
        const gfx::DescriptorBinding binding{gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::Vertex, 1,
                                             0, 0};
        layout = gldesc::createDescriptorSetLayout(1, &binding);
        const uint64_t counts[1] = {2};
        pool = gldesc::createDescriptorPool(1, counts);
        gldesc::allocateDescriptorSets(pool, layout, 2, sets);
        uniforms.name = 21;
        uniforms.size = 1024;
        gfx::Buffer* buffers[1] = {&uniforms};
        const uint64_t ranges[1] = {64};
        const gfx::DescriptorWrite write{buffers, nullptr, nullptr, 1, 0, 0, nullptr, ranges};
        gldesc::updateDescriptorSets(sets[0], 1, &write);
        gldesc::updateDescriptorSets(sets[1], 1, &write);

        // The pipeline points at this scene's own caps, so it is usable only while the scene
        // lives. Its objects are never created through GL; their names are assigned directly.
        pipeline.caps = &caps;
        pipeline.program = 7;
        pipeline.vertexArray = 3;
        const gfx::DescriptorSetLayout* layouts[1] = {layout};
        pipeline.layout = std::make_unique<GLPipelineLayout>(1, layouts);
        pipeline.setCount = 1;
        pipeline.topology = GL_TRIANGLES;
        pipeline.vertexStride = 12;
        pipeline.viewports = {{0, 0, 1280, 720, 0, 1}};
        vertices.name = 11;
        indices.name = 12;
    }
    // Tear-down runs in reverse of creation: the pool whose sets came from the layout goes first.
    ~RecordingScene()
    {
        gldesc::destroyDescriptorPool(pool);
        gldesc::destroyDescriptorSetLayout(layout);
    }

    // count draws of 3 indices, each with the given set and dynamic offset.
    void draw(GLCommandList& list, std::vector<gfx::DescriptorSet*> drawSets, std::vector<uint32_t> offsets)
    {
        // One draw per entry of drawSets, each of 3 indices. offsets must hold at least as many
        // entries, since recordDraws reads count of them.
        const uint64_t count = drawSets.size();
        std::vector<uint32_t> indexCounts(count, 3), zeros(count, 0);
        std::vector<gfx::Buffer*> vertexBuffers(count, &vertices), indexBuffers(count, &indices);
        glrecord::recordDraws(pipeline, list, count, indexCounts.data(), vertexBuffers.data(), indexBuffers.data(),
                              drawSets.data(), offsets.data(), zeros.data(), zeros.data());
    }

    GLCapabilities caps;
    gfx::DescriptorSetLayout* layout = nullptr;
    gfx::DescriptorPool* pool = nullptr;
    gfx::DescriptorSet* sets[2] = {};
    gfx::Buffer uniforms, vertices, indices;
    GLGraphicsPipeline pipeline;
};

TEST(GLRecording, VertexLayoutsPackTheirFormatsInOrder)
{
    // Attributes pack with no padding: 16 bytes of RGBA32F, then 8 of RG32F, then 4 of RGBA8,
    // giving offsets 0, 16, 24 and a stride of 28.
    const uint32_t formats[] = {gfx::PixelFormat::R32G32B32A32Float, gfx::PixelFormat::R32G32Float,
                                gfx::PixelFormat::R8G8B8A8Unorm};
    uint64_t stride = 0;
    const std::vector<GLVertexAttribute> attributes = glpipe::vertexAttributes(formats, 3, stride);
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].offset, 0u);
    EXPECT_EQ(attributes[1].offset, 16u);
    EXPECT_EQ(attributes[2].offset, 24u);
    EXPECT_EQ(stride, 28u);
    EXPECT_TRUE(attributes[2].normalized);
    // Depth has no vertex-attribute form, so its size comes back as 0.
    EXPECT_EQ(glpipe::vertexAttribute(gfx::PixelFormat::Depth).size, 0u);
}

TEST(GLRecording, SampleCoverageIsTheShareOfMaskedSamples)
{
    // Two of the four sample bits are set, so coverage is 2 / 4 = 0.5.
    const uint32_t mask = 0b0101;
    EXPECT_FLOAT_EQ(glpipe::sampleCoverageValue(4, &mask), 0.5f);
    EXPECT_FLOAT_EQ(glpipe::sampleCoverageValue(4, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(glpipe::sampleCoverageValue(3, &mask), 1.0f); // not a sample count: counts as one
}

TEST(GLRecording, StateIsEncodedOncePerListAndPipeline)
{
    GLRecordingFake fake;
    RecordingScene scene;
    // Three draws across two lists: glUseProgram appears once in each list, so state is written
    // per list and not per draw.
    GLCommandList first, second;
    scene.draw(first, {scene.sets[0]}, {0});
    scene.draw(first, {scene.sets[0]}, {0});
    scene.draw(second, {scene.sets[0]}, {0});
    replay(first);
    EXPECT_EQ(countCalls("glUseProgram"), 1u);
    EXPECT_EQ(countCalls("glDrawElements"), 2u);
    replay(second);
    EXPECT_EQ(countCalls("glUseProgram"), 1u);
}

TEST(GLRecording, SetsAreBoundAgainOnlyWhenTheyOrTheirOffsetsChange)
{
    GLRecordingFake fake;
    RecordingScene scene;
    GLCommandList list;
    // The first three draws use the same set with offsets 0, 0 and 256; the fourth changes the set
    // and keeps offset 256.
    scene.draw(list, {scene.sets[0], scene.sets[0], scene.sets[0], scene.sets[1]}, {0, 0, 256, 256});
    replay(list);
    const auto& calls = gltest::fakeState().calls;
    std::vector<double> boundOffsets;
    for (const gltest::GLCall& call : calls)
        if (call.name == "glBindBufferRange")
            boundOffsets.push_back(call.args[3]);
    // Draw 2 repeats draw 1; draw 3 moves the offset; draw 4 changes the set.
    EXPECT_EQ(boundOffsets, (std::vector<double>{0, 256, 256}));
    EXPECT_EQ(countCalls("glDrawElements"), 4u);
}

// The picture is stored top row first, so Vulkan's clockwise is GL's counter-clockwise, and scissor
// rectangles keep their numbers.
TEST(GLRecording, FrontFacesTurnAndScissorsStayAsGiven)
{
    GLRecordingFake fake;
    RecordingScene scene;
    // Clockwise is requested here; the front-face check below expects it as GL_CCW.
    scene.pipeline.raster.frontFace = gfx::FrontFace::Clockwise;
    scene.pipeline.dynamicFlags = gfx::DynamicStateBit::Scissor;
    const gfx::Rect rect{10, 20, 100, 50};
    gfx::DynamicState state{};
    state.scissorCount = 1;
    state.scissors = &rect;
    scene.pipeline.dynamicStates = &state;
    GLCommandList list;
    scene.draw(list, {scene.sets[0]}, {0});
    replay(list);
    ASSERT_NE(findCall("glFrontFace"), nullptr);
    EXPECT_EQ(findCall("glFrontFace")->args[0], double(GL_CCW));
    const gltest::GLCall* scissor = nullptr;
    for (const gltest::GLCall& call : gltest::fakeState().calls)
        if (call.name == "glScissor")
            scissor = &call; // the last one: the draw's own
    ASSERT_NE(scissor, nullptr);
    EXPECT_EQ(scissor->args, (std::vector<double>{10, 20, 100, 50}));
}

// Indirect draws are recorded once and replayed every frame: the instance count decides at replay.
TEST(GLRecording, IndirectDrawsFollowTheirCountsAtEveryReplay)
{
    GLRecordingFake fake;
    RecordingScene scene;
    // Not const: the list reads these counts when it is replayed, so changing them after recording
    // changes which draws run.
    uint32_t instanceCounts[2] = {0, 1};
    const uint32_t indexCounts[2] = {3, 6};
    gfx::Buffer* vertexBuffers[2] = {&scene.vertices, &scene.vertices};
    gfx::Buffer* indexBuffers[2] = {&scene.indices, &scene.indices};
    gfx::DescriptorSet* sets[2] = {scene.sets[0], scene.sets[0]};
    const uint32_t offsets[2] = {0, 256};
    GLCommandList list;
    glrecord::recordIndirectDraws(scene.pipeline, list, 2, indexCounts, vertexBuffers, indexBuffers, sets, offsets,
                                  instanceCounts);
    replay(list);
    ASSERT_EQ(countCalls("glDrawElements"), 1u);
    // args[1] is glDrawElements' index count; 6 shows that the second draw ran and the first, with
    // 0 instances, did not.
    EXPECT_EQ(findCall("glDrawElements")->args[1], 6.0);
    // The second draw binds with its own offset although the first was skipped.
    double lastOffset = -1;
    for (const gltest::GLCall& call : gltest::fakeState().calls)
        if (call.name == "glBindBufferRange")
            lastOffset = call.args[3];
    EXPECT_EQ(lastOffset, 256.0);
    // Swapping the counts makes the same list run only the first draw, with its 3 indices.
    instanceCounts[0] = 1;
    instanceCounts[1] = 0;
    replay(list);
    ASSERT_EQ(countCalls("glDrawElements"), 1u);
    EXPECT_EQ(findCall("glDrawElements")->args[1], 3.0);
}

} // namespace

/*
 * Runs the device's GL framebuffer and limit handling on the fixture's real context. Clears and
 * state are recorded with GLCommandWriter and issued by replayCommandList, then images are read
 * back with glGetTexImage and compared byte by byte. One test draws points from testsupport after
 * ts::clipSpaceCorrection with a hand-built program and checks each expected pixel and depth.
 * Another compiles a render graph whose outputs exceed the driver's limits and checks the captured
 * log for both refusals.
 */
#include "GLTestContext.h"
#include "gfx/Gfx.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLFormats.h"
#include "opengl/GLQueue.h"
#include "scene/ClipSpaceCorrection.h"
#include "support/ClipSpacePoints.h"
#include "support/GraphOutputs.h"
#include "support/PngFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{

using gltest::GLContextTest;

// Reads level 0 as four unsigned bytes per pixel through the 2D texture target, so it suits only
// texture-backed 2D images; a 16x16 image gives 1024 bytes.
std::vector<uint8_t> readColour(const gfx::Image& image)
{
    std::vector<uint8_t> pixels(size_t(image.width) * image.height * 4);
    gl.BindTexture(GL_TEXTURE_2D, image.name);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// One float per pixel from the depth component, in row order as with readColour.
std::vector<float> readDepth(const gfx::Image& image)
{
    std::vector<float> depth(size_t(image.width) * image.height);
    gl.BindTexture(GL_TEXTURE_2D, image.name);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

// The compile status is not read here; pointProgram checks only the link status, and linking fails
// if either stage did not compile.
uint32_t compile(GLenum stage, const char* source)
{
    const GLuint shader = gl.CreateShader(stage);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

// The program of the point test: positions as given, white fragments.
uint32_t pointProgram()
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, "#version 430 core\n"
                                                    "layout(location = 0) in vec4 position;\n"
                                                    "void main() { gl_Position = position; }\n");
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, "#version 430 core\n"
                                                        "layout(location = 0) out vec4 colour;\n"
                                                        "void main() { colour = vec4(1.0); }\n");
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Once linked, the program keeps its code, so the shaders are detached and deleted straight
    // away.
    gl.DetachShader(program, vertex);
    gl.DetachShader(program, fragment);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    return program;
}

} // namespace

// Colour and depth framebuffers cleared through the command stream: two colour attachments take
// their own draw buffers' values, a depth texture and a depth renderbuffer take the depth value.
TEST_F(GLContextTest, FramebuffersClearTheirColourAndDepthAttachments)
{
    constexpr uint32_t size = 16;
    const uint32_t colourUsage = gfx::ImageUsage::ColorAttachment | gfx::ImageUsage::Sampled;
    gfx::Image* first = device().createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm,
                                                    size, size, 1, 1, 1, colourUsage);
    gfx::Image* second = device().createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm,
                                                     size, size, 1, 1, 1, colourUsage);
    // A depth image with Sampled usage becomes a texture, while the one with only ColorAttachment
    // becomes a renderbuffer, as the assertion checks.
    gfx::Image* depth = device().createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::Depth, size,
                                                    size, 1, 1, 1, gfx::ImageUsage::Sampled);
    gfx::Image* depthOnly =
        device().createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::Depth, size, size, 1, 1, 1,
                                    gfx::ImageUsage::ColorAttachment);
    ASSERT_TRUE(depthOnly->isRenderbuffer);
    // Colour points are numbered in order, skipping depth, so second is draw buffer 1 and the
    // clear of colour buffer 1 reaches it.
    const GLFramebufferAttachment attachments[3] = {{first}, {depth}, {second}};
    const uint32_t framebuffer = device().createFramebuffer(attachments, 3);
    const GLFramebufferAttachment withRenderbuffer[2] = {{second}, {depthOnly}};
    // second is also attached here, with the renderbuffer depth; this framebuffer is cleared
    // first, so second's blue comes from the later clear.
    const uint32_t secondFramebuffer = device().createFramebuffer(withRenderbuffer, 2);
    ASSERT_NE(framebuffer, 0u);

    GLCommandList list;
    GLCommandWriter writer(list);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0.5f}, depthValue[1] = {0.375f}, far[1] = {1.0f};
    writer.bindFramebuffer(GL_FRAMEBUFFER, secondFramebuffer);
    // Depth clears honour the depth write mask, so it is turned on before either depth clear.
    writer.depthMask(true);
    writer.clearBufferfv(GL_DEPTH, 0, far);
    writer.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The scissor covers the whole 16x16 target, so a clear limited by scissoring still reaches
    // every pixel.
    writer.scissor(0, 0, size, size);
    writer.clearBufferfv(GL_COLOR, 0, red);
    writer.clearBufferfv(GL_DEPTH, 0, depthValue);
    writer.clearBufferfv(GL_COLOR, 1, blue);
    writer.bindFramebuffer(GL_FRAMEBUFFER, 0);
    // Nothing reaches GL until this replay; the list ends by binding framebuffer 0 again.
    replayCommandList(nullptr, list);

    for (const auto& [image, colour] : {std::pair{first, red}, std::pair{second, blue}})
    {
        const std::vector<uint8_t> pixels = readColour(*image);
        // Samples every 37th pixel, 0, 37, … 222, seven of 256. Blue's alpha 0.5 gives 127.5,
        // which lround rounds to 128.
        for (uint32_t i = 0; i < size * size; i += 37)
            for (uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ(pixels[i * 4 + c], uint8_t(std::lround(colour[c] * 255))) << "pixel " << i;
    }
    // Every pixel of the depth texture is checked; the renderbuffer cannot be read by readDepth.
    for (float value : readDepth(*depth))
        ASSERT_FLOAT_EQ(value, 0.375f);

    device().deleteFramebuffer(framebuffer);
    device().deleteFramebuffer(secondFramebuffer);
    for (gfx::Image* image : {first, second, depth, depthOnly})
        device().deleteGraphTexture(image);
}

// Points at known clip-space positions, corrected by the back end's ts::clipSpaceCorrection, land on
// the pixels and depths the Vulkan back end gives them; the one in front of the near plane is clipped.
TEST_F(GLContextTest, ClipSpacePointsLandWhereVulkanDrawsThem)
{
    ASSERT_TRUE(device().capabilities().clipControl) << "llvmpipe offers glClipControl";
    constexpr uint32_t size = testsupport::clipSpaceImageSize;
    gfx::Image* colour =
        device().createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::R8G8B8A8Unorm, size, size, 1,
                                    1, 1, gfx::ImageUsage::ColorAttachment | gfx::ImageUsage::Sampled);
    gfx::Image* depth = device().createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::Depth, size,
                                                    size, 1, 1, 1, gfx::ImageUsage::Sampled);
    const GLFramebufferAttachment attachments[2] = {{colour}, {depth}};
    const uint32_t framebuffer = device().createFramebuffer(attachments, 2);

    const std::vector<testsupport::ClipSpacePoint> points = testsupport::clipSpacePoints();
    std::vector<Vec4> corrected;
    // Only the positions are corrected; each point's expected column, row and depth stay as given.
    for (const testsupport::ClipSpacePoint& point : points)
        corrected.push_back(math::transform(ts::clipSpaceCorrection(), point.position));
    gfx::Buffer* vertices = device().createBuffer(gfx::BufferUsage::Vertex, corrected.size() * sizeof(Vec4));
    gfx::MemoryBlock* block = device().allocateMemory(1, &vertices, 0, nullptr);
    device().uploadBuffer(vertices, 0, corrected.size() * sizeof(Vec4), corrected.data());

    const uint32_t program = pointProgram();
    // Attribute 0 reads four floats at offset 0 from binding 0; bindVertexBuffer below gives that
    // binding the buffer and a stride of sizeof(Vec4).
    GLuint vertexArray = 0;
    gl.GenVertexArrays(1, &vertexArray);
    gl.BindVertexArray(vertexArray);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribFormat(0, 4, GL_FLOAT, GL_FALSE, 0);
    gl.VertexAttribBinding(0, 0);

    GLCommandList list;
    GLCommandWriter writer(list);
    const float black[4] = {0, 0, 0, 1}, far[1] = {1.0f};
    writer.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    writer.viewport(0, 0, size, size);
    writer.depthMask(true);
    writer.clearBufferfv(GL_COLOR, 0, black);
    writer.clearBufferfv(GL_DEPTH, 0, far);
    writer.enable(GL_DEPTH_TEST);
    writer.depthFunc(GL_LESS);
    writer.useProgram(program);
    writer.bindVertexArray(vertexArray);
    writer.bindVertexBuffer(0, vertices->name, 0, sizeof(Vec4));
    replayCommandList(nullptr, list);
    // The draw is issued directly after the replay, relying on the framebuffer, depth test,
    // program and vertex state it left bound.
    gl.DrawArrays(GL_POINTS, 0, GLsizei(corrected.size()));
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

    const std::vector<uint8_t> pixels = readColour(*colour);
    const std::vector<float> depths = readDepth(*depth);
    EXPECT_TRUE(testsupport::writePng(gltest::picturePath("clip-space-points"), size, size, pixels));
    size_t drawn = 0;
    for (const testsupport::ClipSpacePoint& point : points)
    {
        SCOPED_TRACE("point at column " + std::to_string(point.column) + ", row " +
                     std::to_string(point.row));
        // The pixel index is row * size + column; only the red byte is compared: 255 where a point
        // is drawn, 0 elsewhere.
        const size_t at = size_t(point.row) * size + size_t(point.column);
        EXPECT_EQ(pixels[at * 4], point.drawn ? 255 : 0);
        if (point.drawn)
        {
            EXPECT_NEAR(depths[at], point.depth, 1e-6f);
            ++drawn;
        }
    }
    // Counting every pixel with red 255 against the drawn points means that, beyond the per-point
    // checks, no other pixel was lit.
    size_t white = 0;
    for (size_t i = 0; i < size_t(size) * size; ++i)
        white += pixels[i * 4] == 255;
    EXPECT_EQ(white, drawn);

    gl.DeleteVertexArrays(1, &vertexArray);
    gl.DeleteProgram(program);
    device().freeMemory(block);
    device().destroyBuffer(vertices);
    device().deleteFramebuffer(framebuffer);
    device().deleteGraphTexture(colour);
    device().deleteGraphTexture(depth);
}

// On llvmpipe, what a frame asks beyond the driver's limits (a texture of more bytes than it gives
// one, a storage buffer longer than a block) is refused by name before anything is made, without a
// GL error: the graph does not compile.
TEST_F(GLContextTest, FrameTheDriverCannotHoldIsRefusedWithoutAnError)
{
    // A 16384x16384 RGBA32F image holds 16384 * 16384 * 16 = 4294967296 bytes; the buffer is one
    // byte longer than largestStorageBlock.
    const gfx::ResourceOutputDesc outputs[2] = {
        gfxtest::imageOutput(gfx::PixelFormat::R32G32B32A32Float, 16384, 16384, gfx::ShaderStage::Compute),
        gfxtest::bufferOutput(device().largestStorageBlock() + 1)};

    gfx::RenderGraph* graph = gfx::createRenderGraph(context.graphics->queue, 0);
    gfx::createComputePass(gfx::createStage(graph), 0, nullptr, 2, outputs);
    testing::internal::CaptureStdout();
    // Both refusals must appear in the log, so compiling reports every output beyond the limits,
    // not just the first.
    EXPECT_FALSE(gfx::compileRenderGraph(graph));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        log.find("[ERROR] The device refused the frame's 16384x16384 render target of pixel format 53: it "
                 "holds more bytes than the driver gives a texture"),
        std::string::npos)
        << log;
    // If largestStorageBlock is N, the line names a buffer of N + 1 bytes and a reach of N bytes
    // at most.
    EXPECT_NE(log.find("[ERROR] The device refused the frame's buffer of " + std::to_string(outputs[1].size) +
                       " bytes: a storage binding reaches " + std::to_string(outputs[1].size - 1) +
                       " bytes at most"),
              std::string::npos)
        << log;
    // The graph is destroyed through its queue even though it never compiled.
    gfx::destroyRenderGraph(context.graphics->queue, graph);
}

#pragma once

// The device the routine tests draw on. The same tests build twice: on lavapipe through the Vulkan back
// end with the validation layer, and (CORVANE_ROUTINE_TEST_GL) on llvmpipe through the OpenGL back end
// with GL debug output; any message fails the test either way. Both give:
// - DisplayEnvironment: GLFW for the whole program;
// - BackendTest: the test base that fails a test on any message;
// - TestDevice: open(width, height), close(), dev(), readBuffer(buffer, offset, size), graphics
//   (beginFrame, endFrame, queue);
// - ReadBackTarget: an external target whose image stays readable;
// - readColorAttachment(device, view, width, height, bytesPerPixel): the attachment's pixels after the
//   frames so far, first row in memory first (the picture's top row in both back ends);
// - pixelAt(bytes, width, x, y).

#include <cstdint>
#include <string>
#include <vector>

#ifdef CORVANE_ROUTINE_TEST_GL

#include "gfx/Gfx.h"
#include "opengl/GLQueue.h"
#include "tsRenderer/src/opengl/GLTestContext.h"

namespace routinetest
{

using DisplayEnvironment = gltest::DisplayEnvironment;

class BackendTest : public ::testing::Test
{
  protected:
    void SetUp() override { gltest::debugMessages().clear(); }
    void TearDown() override { EXPECT_TRUE(gltest::debugMessages().empty()) << gltest::debugMessages(); }
};

// The test context's hidden window; the routines render off screen, so its size does not matter.
class TestDevice
{
  public:
    bool open(uint32_t, uint32_t)
    {
        if (!context.open())
            return false;
        graphics = context.graphics;
        return true;
    }
    void close()
    {
        if (graphics)
            gfx::waitIdle(graphics->queue);
    }
    gfx::Device* dev() { return graphics->device; }

    // The buffer's bytes after the work so far.
    std::vector<uint8_t> readBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size)
    {
        gl.MemoryBarrier(GL_ALL_BARRIER_BITS);
        std::vector<uint8_t> bytes(size);
        gl.BindBuffer(GL_COPY_READ_BUFFER, buffer->name);
        gl.GetBufferSubData(GL_COPY_READ_BUFFER, GLintptr(offset), GLsizeiptr(size), bytes.data());
        return bytes;
    }

    gltest::GLTestContext context;
    GLGraphicsContext* graphics = nullptr;
};

struct ReadBackTarget
{
    ReadBackTarget()
    {
        target.setSlotCount(1);
        target.addSlotUsage(0, gfx::ImageUsage::TransferSrc);
    }
    gfx::ExternalTarget target;
};

// 4 bytes a pixel: RGBA8; 8: RGBA16F.
inline std::vector<uint8_t> readColorAttachment(TestDevice&, gfx::ImageView* view, uint32_t width, uint32_t height,
                                                uint32_t bytesPerPixel = 4)
{
    const gfx::Image& image = *view->image;
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (image.isRenderbuffer)
        gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, image.name);
    else
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image.name,
                                GLint(view->baseLevel));
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bytes(size_t(width) * height * bytesPerPixel);
    gl.ReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, bytesPerPixel == 8 ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE,
                  bytes.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    return bytes;
}

} // namespace routinetest

#else

#include "tsRenderer/src/vulkan/VulkanReadBack.h"
#include "tsRenderer/src/vulkan/VulkanTestWindow.h"

namespace routinetest
{

using DisplayEnvironment = vktest::DisplayEnvironment;
using BackendTest = vktest::ValidatedTest;
using TestDevice = vktest::TestDevice;
using ReadBackTarget = vktest::ReadBackTarget;
using vktest::readColorAttachment;

} // namespace routinetest

#endif

namespace routinetest
{

// Where the pictures of the back end's runs go: <build>/tests/routines or routines-opengl.
inline std::string pictureFolder()
{
#ifdef CORVANE_ROUTINE_TEST_GL
    return std::string(CORVANE_BINARY_DIR) + "/tests/routines-opengl";
#else
    return std::string(CORVANE_BINARY_DIR) + "/tests/routines";
#endif
}

// RGBA of pixel (x, y) of a tightly packed image.
inline std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& bytes, uint32_t imageWidth, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * imageWidth + x) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

} // namespace routinetest

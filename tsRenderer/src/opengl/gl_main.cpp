// The OpenGL runner: the same application and engine as the Vulkan runner over an OpenGL 4.3 context
// and the OpenGL back end.

#include "SharedScreenSize.h"
#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "app/Logger.h"
#include "app/RunnerBackend.h"
#include "app/RunnerEngine.h"
#include "app/RunnerInfo.h"
#include "app/RunnerMain.h"
#include "app/VerticalSync.h"
#include "app/WindowApplication.h"
#include "engine/SceneRunnerEngine.h"
#include "gfx/Gfx.h"
#include "opengl/GLDevice.h"
#include "opengl/GLFunctions.h"
#include "opengl/GLGraphicsContext.h"
#include "opengl/GLPresenter.h"
#include "opengl/GLQueue.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <algorithm>
#include <memory>
#include <string>

namespace
{
std::string glString(GLenum name)
{
    const GLubyte* text = gl.GetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The OpenGL runner's graphics side: the window's context made current, the GL functions loaded and
// checked, the graphics context, and the presenter that blits into the window and swaps it.
class GLRunnerBackend : public RunnerBackend
{
  public:
    const char* windowTitle() const override { return "Corvane GPU <OpenGL>"; }
    void setWindowHints() override
    {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    }
    // GLFW makes the context with the window, so a driver below 4.3 refuses the window itself.
    void reportRefusedWindow(int glfwError) const override
    {
        if (glfwError == GLFW_VERSION_UNAVAILABLE)
            Logger::instance().log(LogLevel::Error, 2048,
                                   "OpenGL start-up failed: the driver offers no OpenGL 4.3 core context; "
                                   "OpenGL 4.3 core is needed");
    }
    bool createGraphicsContext(WindowApplication& window) override
    {
        glfwMakeContextCurrent(window.getGlfwWindow());
        if (!glfwGetCurrentContext())
        {
            Logger::instance().log(LogLevel::Error, 2048, "OpenGL start-up failed: the window has no context");
            return false;
        }
        if (!loadGLFunctionsFromGlfw())
        {
            Logger::instance().log(LogLevel::Error, 2048,
                                   "OpenGL start-up failed: the driver lacks OpenGL 4.3 functions");
            return false;
        }
        GLint major = 0, minor = 0;
        gl.GetIntegerv(GL_MAJOR_VERSION, &major);
        gl.GetIntegerv(GL_MINOR_VERSION, &minor);
        if (major < 4 || (major == 4 && minor < 3))
        {
            Logger::instance().log(LogLevel::Error, 2048,
                                   "OpenGL start-up failed: the context offers OpenGL %d.%d, 4.3 is needed", major,
                                   minor);
            return false;
        }
        // The back end draws with Vulkan's 0..1 clip depth; without glClipControl every depth test
        // would go wrong without a word.
        if (!hasClipControl())
        {
            Logger::instance().log(LogLevel::Error, 2048,
                                   "OpenGL start-up failed: the context offers OpenGL %d.%d without "
                                   "GL_ARB_clip_control; glClipControl (OpenGL 4.5 or GL_ARB_clip_control) "
                                   "is needed",
                                   major, minor);
            return false;
        }
        // The window's size is the user's "Resolution": the presenter draws it as one image.
        const uint64_t largest = largestImageSide();
        if (window.getWidth() > largest || window.getHeight() > largest)
        {
            Logger::instance().log(
                LogLevel::Error, 2048,
                "OpenGL start-up failed: the window's %llux%llu pixels exceed the device's largest image, "
                "%llu pixels a side",
                static_cast<unsigned long long>(window.getWidth()),
                static_cast<unsigned long long>(window.getHeight()),
                static_cast<unsigned long long>(largest));
            return false;
        }
        // Measured runs present as fast as they can, as in the Vulkan runner; demo runs wait for the
        // vertical sync.
        glfwSwapInterval(presentWithVerticalSync(ConfigVariableStore::instance()) ? 1 : 0);
        graphics = GLGraphicsContext::create();
        runnerInfo().deviceName = glString(GL_RENDERER);
        runnerInfo().glVendor = glString(GL_VENDOR);
        const auto width = static_cast<uint32_t>(window.getWidth());
        const auto height = static_cast<uint32_t>(window.getHeight());
        ts::screenSize = std::make_unique<ts::ScreenSize>(ts::ScreenSize{width, height});
        glfwWindow = window.getGlfwWindow();
        return true;
    }
    // Of the context made current: a texture, a renderbuffer and a viewport that large.
    uint64_t largestImageSide() const override
    {
        GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        return static_cast<uint64_t>(
            std::max(std::min({texture, renderbuffer, viewport[0], viewport[1]}), 0));
    }
    bool setUpEngine(Application& application, bool interactive) override
    {
        GLFWwindow* handle = glfwWindow;
        presenter = std::make_unique<GLPresenter>(graphics->device, [handle] { glfwSwapBuffers(handle); });
        return setUpEngineOn(application, presenter.get(), graphics->queue, graphics->device, interactive);
    }
    void beginFrame() override { graphics->beginFrame(); }
    void endFrame() override { graphics->endFrame(); }
    void waitIdle() override
    {
        if (graphics)
            gfx::waitIdle(graphics->queue);
    }
    void destroyGraphicsContext() override
    {
        // The engine (and with it the frame graph that used the presenter's target) is gone by now.
        presenter.reset();
        GLGraphicsContext::destroy(graphics);
        graphics = nullptr;
    }
    void destroyDevice() override { ts::screenSize.reset(); }

  private:
    GLGraphicsContext* graphics = nullptr;
    GLFWwindow* glfwWindow = nullptr;
    std::unique_ptr<GLPresenter> presenter;
};
} // namespace

int main(int argc, char** argv)
{
    runnerInfo().api = RunnerApi::OpenGL;
    runnerObjects().makeEngine = makeSceneRunnerEngine;
    GLRunnerBackend backend;
    return runnerMain(argc, argv, backend);
}

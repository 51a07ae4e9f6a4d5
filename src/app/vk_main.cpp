/*
 * Serves as the Vulkan runner's entry point: it records the API and the engine factory, then hands
 * a VulkanRunnerBackend to runnerMain, which drives the backend's hooks. The backend builds its
 * objects in a fixed order: the Vulkan context over the GLFW window, then the graphics context on
 * that context's device and queue, then the presenter when the engine is set up. Teardown runs in
 * reverse, with the presenter and graphics context first and the context last. The shared screen
 * size is set only after both contexts exist and is reset together with the context.
 */
#include "SharedScreenSize.h"
#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "app/Logger.h"
#include "app/MainEntry.h"
#include "app/RunnerBackend.h"
#include "app/RunnerEngine.h"
#include "app/RunnerInfo.h"
#include "app/RunnerMain.h"
#include "app/VerticalSync.h"
#include "app/WindowApplication.h"
#include "engine/SceneRunnerEngine.h"
#include "gfx/Gfx.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanGraphicsContext.h"
#include "vulkan/VulkanPresenter.h"
#include "vulkan/VulkanQueue.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <memory>

namespace
{
// The Vulkan runner's graphics side: the Vulkan context over the window, the graphics context with its
// submission thread, and the presenter the engine renders into.
class VulkanRunnerBackend : public RunnerBackend
{
  public:
    const char* windowTitle() const override { return "Corvane GPU <Vulkan>"; }
    void setWindowHints() override
    {
        glfwVulkanSupported();
        // No client API context is requested from GLFW; Vulkan builds its own surface on the
        // window.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    }
    bool createGraphicsContext(WindowApplication& window) override
    {
        uint32_t extensionCount = 0;
        const char** extensions = glfwGetRequiredInstanceExtensions(&extensionCount);
        // GLFW returns null when it finds no Vulkan surface support for this window system, so the
        // context cannot be made.
        if (!extensions)
        {
            VulkanContext::reportNoWindowSurfaces();
            return false;
        }
        const char* deviceExtensions[] = {"VK_KHR_swapchain"};
        // Vertical sync is turned off only for measured runs (see presentWithVerticalSync).
        const bool noVsync = !presentWithVerticalSync(ConfigVariableStore::instance());
        const auto width = static_cast<uint32_t>(window.getWidth());
        const auto height = static_cast<uint32_t>(window.getHeight());
        handle = VulkanContext::create(0x400000, extensions, extensionCount, deviceExtensions, 1, noVsync,
                                       window.getGlfwWindow(), width, height, window.isFullscreen());
        if (!handle)
            return false;
        graphics = VulkanGraphicsContext::create(handle->device, handle->queue);
        if (!graphics)
            return false;
        runnerInfo().deviceName = vulkanContext->physicalDeviceProperties.deviceName;
        *ts::screenSize = ts::ScreenSize{width, height};
        return true;
    }
    uint64_t largestImageSide() const override
    {
        // The render targets are framebuffer attachments drawn through a viewport of their size.
        const VkPhysicalDeviceLimits& limits = vulkanContext->physicalDeviceProperties.limits;
        // The smallest of the five limits bounds a square side, because every render target must
        // satisfy all of them at once.
        return std::min({limits.maxImageDimension2D, limits.maxFramebufferWidth, limits.maxFramebufferHeight,
                         limits.maxViewportDimensions[0], limits.maxViewportDimensions[1]});
    }
    bool setUpEngine(Application& application, bool interactive) override
    {
        presenter = std::make_unique<VulkanPresenter>();
        return setUpEngineOn(application, presenter.get(), graphics->queue, graphics->device, interactive);
    }
    void beginFrame() override { graphics->beginFrame(); }
    void endFrame() override { graphics->endFrame(); }
    void waitIdle() override
    {
        // graphics is null until createGraphicsContext succeeds and again after
        // destroyGraphicsContext, and then there is nothing to wait on.
        if (graphics)
            gfx::waitIdle(graphics->queue);
    }
    void destroyGraphicsContext() override
    {
        // The engine (and with it the frame graph that used the presenter's target) is gone by now.
        presenter.reset();
        VulkanGraphicsContext::destroy(graphics);
        graphics = nullptr;
    }
    void destroyDevice() override
    {
        VulkanContext::destroy(handle);
        handle = nullptr;
        ts::screenSize.reset();
    }

  private:
    VulkanContextHandle* handle = nullptr;
    VulkanGraphicsContext* graphics = nullptr;
    std::unique_ptr<VulkanPresenter> presenter;
};
} // namespace

int main(int argc, char** argv)
{
    // Both are set before control passes to runnerMain, which runs the whole configure, window,
    // frame and teardown cycle.
    runnerInfo().api = RunnerApi::Vulkan;
    runnerObjects().makeEngine = makeSceneRunnerEngine;
    VulkanRunnerBackend backend;
    return runnerMain(argc, argv, backend);
}

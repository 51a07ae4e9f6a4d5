#include "app/RunnerBackend.h"
#include "app/RunnerInfo.h"
#include "app/RunnerMain.h"

#include <GLFW/glfw3.h>

namespace
{
// The Vulkan runner's window without a device yet: the window opens, the stages run, nothing is drawn.
class VulkanRunnerBackend : public RunnerBackend
{
  public:
    const char* windowTitle() const override { return "Corvane GPU <Vulkan>"; }
    void setWindowHints() override
    {
        glfwVulkanSupported();
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    }
    bool createGraphicsContext(WindowApplication&) override { return true; }
    bool setUpEngine(Application&, bool) override { return true; }
    void beginFrame() override {}
    void endFrame() override {}
    void waitIdle() override {}
    void destroyGraphicsContext() override {}
    void destroyDevice() override {}
};
} // namespace

int main(int argc, char** argv)
{
    runnerInfo().api = RunnerApi::Vulkan;
    VulkanRunnerBackend backend;
    return runnerMain(argc, argv, backend);
}

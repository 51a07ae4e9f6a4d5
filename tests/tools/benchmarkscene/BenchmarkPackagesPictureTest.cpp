// Every benchmark package, drawn by every chain, shows the plaza lit and shadowed: the runner pauses at
// timeline frame 2100, where the sun lies on part of the plaza and the buildings shade the rest, at
// 96 x 54; the settled picture is read from its window and held to the bounds of support/LitPicture.h.
// The BC7 packages are drawn by the Vulkan runner on lavapipe (which samples BC7 only) with each chain,
// an ETC2 and an ASTC one by the OpenGL runner on llvmpipe with the chains not their own. The pictures are
// kept under the build folder (tests/benchmark-packages) to look at.

#include "support/LitPicture.h"
#include "support/RunnerEndToEnd.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace
{

using namespace testsupport;
namespace fs = std::filesystem;

struct Case
{
    const char* name;
    const RunnerProgram* runner;
    const char* package; // under assets/vzp
    const char* pipeline;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class BenchmarkPackagesPicture : public ::testing::TestWithParam<Case>
{
};

TEST_P(BenchmarkPackagesPicture, ShowsThePlazaLitAndShadowed)
{
    const Case& c = GetParam();
    PrivateDisplay display;
    ASSERT_FALSE(display.environment().empty()) << "no Xvfb";
    TemporaryFolder folder;
    const fs::path log = folder.path() / "runner.log";
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    const std::string packages = std::string(std::getenv("CORVANE_BIN_DIR")) + "/assets/vzp/";
    // With MESA_DEBUG set, Mesa writes each OpenGL error the runner makes to its output ("Mesa: ...").
    std::vector<std::string> environment = display.environment();
    environment.push_back("MESA_DEBUG=1");
    const pid_t pid =
        startChild({binaryFile(c.runner->name), "Resolution", "96x54", "FilePath", packages + c.package,
                    "RenderPipeline", c.pipeline, "InitialFrame", "2100", "Paused", "true"},
                   environment, output, output);
    close(output);
    ASSERT_GT(pid, 0);

    // The first frames of a paused run may still change (exposure, history): the picture is taken once
    // it has held still for two seconds. A benchmark package loads slowly under the sanitizers.
    PictureWait wait;
    wait.steadyFor = std::chrono::seconds(2);
    wait.deadline = std::max(wait.deadline, std::chrono::seconds(300));
    wait.running = [pid] { return childRunning(pid); };
    const std::optional<Screenshot> shot = waitForPicture(
        [&]
        {
            return captureWindow(findWindow(c.runner->windowTitle, display.environment(), folder.path()),
                                 display.environment(), folder.path());
        },
        wait);
    kill(pid, SIGKILL);
    waitForChild(pid);
    const std::string text = readTextFile(log);
    ASSERT_TRUE(shot) << "no drawn picture that held still within the deadline: " << text;
    EXPECT_EQ(text.find("[ERROR]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mesa: "), std::string::npos) << text;
    EXPECT_TRUE(savePicture(*shot, fs::path(CORVANE_BINARY_DIR) / "tests" / "benchmark-packages" /
                                       (std::string(c.name) + ".png")));

    const LitPictureFigures figures = litPictureFigures(*shot);
    std::printf("%s: lit %.3f, sunlit ground %.3f, shadowed ground %.3f, garbage %.4f, top colour %.3f\n",
                c.name, figures.litShare, figures.sunlitShare, figures.shadowedShare, figures.garbageShare,
                figures.topColourShare);
    EXPECT_EQ(litAndShadowedFaults(figures), "");
}

INSTANTIATE_TEST_SUITE_P(
    Packages, BenchmarkPackagesPicture,
    ::testing::Values(
        Case{"HighHighEnd", &kVulkanRunner, "high_bc7.vzp", "highend"},
        Case{"HighLowEnd", &kVulkanRunner, "high_bc7.vzp", "lowend"},
        Case{"HighDirectionalLightOnly", &kVulkanRunner, "high_bc7.vzp", "directionalLightOnly"},
        Case{"MobileHighEnd", &kVulkanRunner, "mobile_bc7.vzp", "highend"},
        Case{"MobileLowEnd", &kVulkanRunner, "mobile_bc7.vzp", "lowend"},
        Case{"MobileDirectionalLightOnly", &kVulkanRunner, "mobile_bc7.vzp", "directionalLightOnly"},
        // On llvmpipe each package with the chains not its own, the draws the shared lit effects made
        // possible (the compressed formats differ only in their texture blocks).
        Case{"HighEtc2LowEnd", &kOpenGLRunner, "high_etc2.vzp", "lowend"},
        Case{"HighEtc2DirectionalLightOnly", &kOpenGLRunner, "high_etc2.vzp", "directionalLightOnly"},
        Case{"MobileAstcHighEnd", &kOpenGLRunner, "mobile_astc.vzp", "highend"},
        Case{"MobileAstcDirectionalLightOnly", &kOpenGLRunner, "mobile_astc.vzp", "directionalLightOnly"}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace

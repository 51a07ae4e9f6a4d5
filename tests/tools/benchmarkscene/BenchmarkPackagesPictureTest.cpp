// Every benchmark package, drawn by every chain, shows the plaza lit and shadowed: the runner pauses at
// timeline frame 2100, where the sun lies on part of the plaza and the buildings shade the rest, at
// 96 x 54; the settled picture is read from its window and held to the bounds of support/LitPicture.h.
// The BC7 packages are drawn by the Vulkan runner on lavapipe (which samples BC7 only) with each chain,
// and every package by the OpenGL runner on llvmpipe with each chain. The pictures are kept under the
// build folder (tests/benchmark-packages) to look at.

#include "support/LitPicture.h"
#include "support/RunnerEndToEnd.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace testsupport;
namespace fs = std::filesystem;

struct Case
{
    std::string name;
    const RunnerProgram* runner;
    std::string package; // under assets/vzp
    std::string pipeline;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Each package of the given texture formats with each chain, named e.g. "OpenGLMobileAstcLowEnd".
std::vector<Case> packagesInEveryChain(const RunnerProgram& runner, const std::string& runnerName,
                                       const std::vector<std::string>& formats)
{
    struct Named
    {
        std::string value;
        std::string name;
    };
    const Named sizes[] = {{"high", "High"}, {"mobile", "Mobile"}};
    const Named chains[] = {{"highend", "HighEnd"}, {"lowend", "LowEnd"},
                            {"directionalLightOnly", "DirectionalLightOnly"}};
    std::vector<Case> cases;
    for (const Named& size : sizes)
        for (const std::string& format : formats)
            for (const Named& chain : chains)
            {
                std::string formatName = format;
                formatName[0] = static_cast<char>(std::toupper(formatName[0]));
                cases.push_back(Case{runnerName + size.name + formatName + chain.name, &runner,
                                     size.value + "_" + format + ".vzp", chain.value});
            }
    return cases;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases = packagesInEveryChain(kVulkanRunner, "Vulkan", {"bc7"});
    const std::vector<Case> openGL = packagesInEveryChain(kOpenGLRunner, "OpenGL", {"bc7", "etc2", "astc"});
    cases.insert(cases.end(), openGL.begin(), openGL.end());
    return cases;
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
                                       (c.name + ".png")));

    const LitPictureFigures figures = litPictureFigures(*shot);
    std::printf("%s: lit %.3f, sunlit ground %.3f, shadowed ground %.3f, garbage %.4f, top colour %.3f\n",
                c.name.c_str(), figures.litShare, figures.sunlitShare, figures.shadowedShare, figures.garbageShare,
                figures.topColourShare);
    EXPECT_EQ(litAndShadowedFaults(figures), "");
}

INSTANTIATE_TEST_SUITE_P(Packages, BenchmarkPackagesPicture, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace

// Every benchmark package, drawn by every chain, shows the plaza lit and shadowed: the runner pauses at
// timeline frame 2100, where the sun lies on part of the plaza and the buildings shade the rest, at
// 96 x 54; the settled picture is read from its window and held to the bounds of support/LitPicture.h.
// The BC7 packages are drawn by the Vulkan runner on lavapipe (which samples BC7 only) with each chain,
// and every package by the OpenGL runner on llvmpipe with each chain. The pictures are kept under the
// build folder (tests/benchmark-packages) to look at.
//
// The high-end chain's ambient occlusion shows: a runner paused at a timeline frame draws it as the
// chain sets it, then without it, once the debug overlay has saved "pipeline_parameters.json" and loaded
// it back with the occlusion's shadow multiplier set to 0; the two pictures are held to the bounds of
// support/OcclusionPicture.h. The high package at frames 2100 and 4000 on lavapipe (the Vulkan runner,
// under the validation layer) and on llvmpipe (the OpenGL runner), and the mobile package at 2100, at
// 400 x 225, the smallest window whose overlay buttons are clear of its other panels. (A case takes a
// minute of two cores on lavapipe, half that on llvmpipe; the two runners give the same figures to
// 0.0001.) The pictures and their difference are kept under the build folder
// (tests/benchmark-occlusion).

#include "support/DebugOverlayDriver.h"
#include "support/LitPicture.h"
#include "support/OcclusionPicture.h"
#include "support/RunnerEndToEnd.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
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
    int frame = 2100;
    double minDarkenedShare = 0; // the occlusion's cases
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The runner of the case paused at its frame in a window of that size, its output in the log, on the
// display of that environment; -1 when it cannot be started. With MESA_DEBUG set, Mesa writes each
// OpenGL error the runner makes to its output ("Mesa: ...").
pid_t startPaused(const Case& c, const std::string& size, std::vector<std::string> environment,
                  const fs::path& log)
{
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0)
        return -1;
    environment.push_back("MESA_DEBUG=1");
    const std::string packages = std::string(std::getenv("CORVANE_BIN_DIR")) + "/assets/vzp/";
    const pid_t pid =
        startChild({binaryFile(c.runner->name), "Resolution", size, "FilePath", packages + c.package,
                    "RenderPipeline", c.pipeline, "InitialFrame", std::to_string(c.frame), "Paused", "true"},
                   environment, output, output);
    close(output);
    return pid;
}

// Waits for a picture of the paused runner that has held still for steadyFor: its first frames may
// still change (exposure, history), and a benchmark package loads slowly under the sanitizers.
PictureWait pausedPictureWait(pid_t pid, std::chrono::seconds steadyFor)
{
    PictureWait wait;
    wait.steadyFor = steadyFor;
    wait.deadline = std::max(wait.deadline, std::chrono::seconds(300));
    wait.running = [pid] { return childRunning(pid); };
    return wait;
}

// Its output has no Error line and no OpenGL error.
void expectCleanOutput(const std::string& text)
{
    EXPECT_EQ(text.find("[ERROR]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mesa: "), std::string::npos) << text;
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
    const pid_t pid = startPaused(c, "96x54", display.environment(), log);
    ASSERT_GT(pid, 0);

    const PictureWait wait = pausedPictureWait(pid, std::chrono::seconds(2));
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
    expectCleanOutput(text);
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

const Case kOcclusionCases[] = {
    {"VulkanHigh2100", &kVulkanRunner, "high_bc7.vzp", "highend", 2100, 0.015},
    {"OpenGLHigh2100", &kOpenGLRunner, "high_bc7.vzp", "highend", 2100, 0.015},
    {"VulkanHigh4000", &kVulkanRunner, "high_bc7.vzp", "highend", 4000, 0.003},
    {"OpenGLHigh4000", &kOpenGLRunner, "high_bc7.vzp", "highend", 4000, 0.003},
    {"OpenGLMobile2100", &kOpenGLRunner, "mobile_bc7.vzp", "highend", 2100, 0.012},
};

class BenchmarkPackagesOcclusion : public ::testing::TestWithParam<Case>
{
};

TEST_P(BenchmarkPackagesOcclusion, DarkensWhereSurfacesMeetAndNowhereElse)
{
    const Case& c = GetParam();
    const bool vulkan = c.runner == &kVulkanRunner;
    if (vulkan)
        vktest::enableValidation(); // the runner inherits the layer and its settings
    WorkingFolder working;          // the runner's, where the overlay loads the parameter file from
    const fs::path& folder = working.path();
    PrivateDisplay display;
    ASSERT_FALSE(display.environment().empty()) << "no Xvfb";
    const fs::path log = folder / "runner.log";
    const pid_t pid = startPaused(c, "400x225", display.environment(), log);
    ASSERT_GT(pid, 0);
    const std::string window = waitForWindow(pid, c.runner->windowTitle, display.environment(), folder);
    const DebugOverlayDriver overlay(display.environment(), folder, pid, window);

    // A picture with the overlay hidden, once it has held still for the time given. A benchmark package
    // loads slowly under the sanitizers.
    const auto picture = [&](std::chrono::seconds steadyFor)
    {
        PictureWait wait = pausedPictureWait(pid, steadyFor);
        wait.shows = [](const Screenshot& shot) { return titleBlue(shot, kParametersTitleBar) < 0.5; };
        return waitForPicture([&] { return overlay.screenshot(); }, wait);
    };
    // The first frames of a paused run may still change; the picture is taken once it has held still.
    const std::optional<Screenshot> occluded = window.empty() ? std::nullopt : picture(std::chrono::seconds(2));
    std::optional<Screenshot> open;
    // As a developer does it: the overlay shown, the live values saved, the multiplier set to 0 in the
    // file, the file loaded (applied in the next frame) and the overlay hidden; the first frame without it
    // is the one without the occlusion. The first step that fails ends them (each waits out a deadline),
    // and the runner is still stopped.
    const auto switchOcclusionOff = [&]
    {
        ASSERT_TRUE(overlay.showOverlay()) << "F10 showed no overlay";
        ASSERT_NO_FATAL_FAILURE(overlay.click(kSaveX, kButtonRow));
        const fs::path file = folder / "pipeline_parameters.json";
        std::string error;
        json::Value parameters = json::parse(readTextFile(file), &error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(json::asDouble(json::member(parameters, "ssaoParameters.shadowMultiplier")), 1.0);
        parameters["ssaoParameters.shadowMultiplier"] = 0.0;
        std::ofstream(file) << json::write(parameters);
        ASSERT_NO_FATAL_FAILURE(overlay.click(kLoadX, kButtonRow));
        overlay.key("F10");
        open = picture(std::chrono::seconds(0));
    };
    if (occluded)
        switchOcclusionOff();
    kill(pid, SIGKILL);
    waitForChild(pid);
    const std::string text = readTextFile(log);
    ASSERT_TRUE(occluded && open) << "no drawn picture that held still within the deadline: " << text;
    expectCleanOutput(text);
    if (vulkan)
    {
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }
    const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "benchmark-occlusion";
    EXPECT_TRUE(savePicture(*occluded, pictures / (c.name + "_occluded.png")));
    EXPECT_TRUE(savePicture(*open, pictures / (c.name + "_without.png")));
    EXPECT_TRUE(
        savePicture(differencePicture(*occluded, *open, 16), pictures / (c.name + "_difference.png")));

    const OcclusionFigures figures = occlusionFigures(*open, *occluded);
    std::printf("%s: darkened %.4f, brightened %.4f, open ground %.3f\n", c.name.c_str(),
                figures.darkenedShare, figures.brightenedShare, figures.openGroundDifference);
    OcclusionBounds bounds;
    bounds.minDarkenedShare = c.minDarkenedShare;
    EXPECT_EQ(occlusionFaults(figures, bounds), "");
}

INSTANTIATE_TEST_SUITE_P(Packages, BenchmarkPackagesOcclusion, ::testing::ValuesIn(kOcclusionCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace

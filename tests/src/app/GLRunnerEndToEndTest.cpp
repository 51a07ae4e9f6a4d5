// CorvaneGPU_gl as a user runs it: on the test scene packages on llvmpipe, at a small resolution, each
// run on an X display of its own, with Mesa writing every OpenGL error the runner makes to its output
// (any such line fails the test). The same timeline frame shown by both runners is compared pixel by
// pixel.

#include "support/ChildProcess.h"
#include "support/RunnerEndToEnd.h"
#include "support/WindowPicture.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using testsupport::RunResult;
using testsupport::Watch;

std::string runner(const char* name)
{
    return testsupport::binaryFile(name);
}

std::string package()
{
    return testsupport::binaryFile("testscene.vzp");
}

// With MESA_DEBUG set, Mesa writes each OpenGL error ("Mesa: User error: GL_INVALID_OPERATION in ...")
// and warning a program makes to its standard error.
const char* const kReportGLErrors = "MESA_DEBUG=1";

class GLRunnerEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(folder / "results");
        ASSERT_EQ(display.environment().size(), 2u);
    }

    RunResult runRunner(const std::vector<std::string>& settings, std::vector<std::string> environment = {},
                        Watch watch = Watch::Nothing)
    {
        environment.push_back(kReportGLErrors);
        return testsupport::runRunner(testsupport::kOpenGLRunner, display, folder, settings, environment,
                                      watch);
    }

    // A run that ended well: exit code 0, no error line of the runner's, no OpenGL error.
    static void expectCleanRun(const RunResult& run)
    {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("[FATAL ERROR]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Mesa: "), std::string::npos) << run.output;
    }

    WorkingFolder working;
    const fs::path& folder = working.path();
    testsupport::PrivateDisplay display;
};

// Each chain draws the test scene through OpenGL as it does through Vulkan (the mosaic lit almost
// everywhere, of many colours, the high-end chain's other than the low-end one's), and each measured
// loop writes its result file, the OpenGL form: "api" "OpenGL 4.3", the driver's vendor and renderer
// strings, no Vulkan setting. The pictures are saved under <build>/tests/runner-frames/opengl_*.png.
TEST_F(GLRunnerEndToEnd, EachPipelineDrawsTheSceneAndWritesAnOpenGLResultPerLoop)
{
    const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "runner-frames";
    std::map<std::string, testsupport::Screenshot> frames;
    for (const char* pipeline : {"lowend", "highend", "directionalLightOnly"})
    {
        SCOPED_TRACE(pipeline);
        const std::string scene = package();
        const int loops = std::string(pipeline) == "lowend" ? 2 : 1;
        const fs::path results = folder / "results" / pipeline;
        fs::create_directories(results);
        const RunResult run = runRunner({"Resolution", "256x144", "TestType", "Custom", "LoopCount",
                                         std::to_string(loops), "FilePath", scene, "RenderPipeline", pipeline,
                                         "ReportPath", (results / "loop_${LOOP_COUNT}.json").string()},
                                        {}, Watch::Picture);
        expectCleanRun(run);
        testsupport::expectDrawnScene(run.lastFrame, pictures / ("opengl_" + std::string(pipeline) + ".png"));
        frames[pipeline] = run.lastFrame;

        const std::vector<fs::path> files = testsupport::resultFiles(results);
        ASSERT_EQ(files.size(), size_t(loops)) << run.output;
        for (const fs::path& file : files)
        {
            SCOPED_TRACE(file);
            const json::Value document = testsupport::expectLoopResult(file);
            EXPECT_EQ(json::asString(json::member(json::member(document, "software"), "api")), "OpenGL 4.3");
            // llvmpipe's strings: vendor "Mesa/X.org" (or "Mesa" in other Mesa releases), renderer
            // "llvmpipe (LLVM <version>, <width> bits)".
            EXPECT_EQ(json::asString(json::member(document, "glVendor")).rfind("Mesa", 0), 0u);
            EXPECT_EQ(json::asString(json::member(document, "usedDeviceName")).rfind("llvmpipe (LLVM ", 0),
                      0u);
            const json::Value& configuration = json::member(document, "configuration");
            EXPECT_FALSE(configuration.contains("useVulkanSecondaryCommandBuffers"));
            EXPECT_EQ(json::asString(json::member(configuration, "contentQuality")), pipeline);
            EXPECT_EQ(json::asString(json::member(configuration, "resolution")), "256x144");
            EXPECT_EQ(json::asString(json::member(configuration, "filePath")), scene);
        }
    }
    ASSERT_EQ(frames["lowend"].pixels.size(), frames["highend"].pixels.size());
    EXPECT_GT(testsupport::meanDifference(frames["lowend"], frames["highend"]), 2.0);
}

// A 4.3 context without GL_ARB_clip_control (Mesa hides the extension on request) cannot draw with
// the back end's 0..1 clip depth: the start ends with a fatal error and -1 before any frame.
TEST_F(GLRunnerEndToEnd, AStartWithoutClipControlEndsWithAFatalError)
{
    const RunResult run =
        runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", package()},
                  {"MESA_GL_VERSION_OVERRIDE=4.3", "MESA_EXTENSION_OVERRIDE=-GL_ARB_clip_control"});
    EXPECT_EQ(run.exitCode, 255) << run.output;
    EXPECT_NE(run.output.find("OpenGL 4.3 without GL_ARB_clip_control"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[FATAL ERROR]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Entering Rendering loop"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "results") && !fs::is_empty(folder / "results"));
}

// One paused timeline frame as a run with these settings shows it (TestType ExperienceMedium: the
// low-end chain; ExperienceHigh: the high-end one; or a RenderPipeline).
struct ShownFrame
{
    std::vector<std::string> settings;
    std::string package;
};

// Starts the runner showing the frame, reads its window once the frame is drawn and has held still for
// two seconds (the first frames may still differ), then ends it. Nothing when it never got there.
std::optional<testsupport::Screenshot> showFrame(const testsupport::RunnerProgram& program,
                                                 const ShownFrame& frame,
                                                 const testsupport::PrivateDisplay& display, const fs::path& log)
{
    std::vector<std::string> environment = display.environment();
    environment.push_back(kReportGLErrors);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> arguments = {runner(program.name), "Resolution", "96x54", "InitialFrame", "60",
                                          "Paused", "true", "FilePath", frame.package};
    arguments.insert(arguments.end(), frame.settings.begin(), frame.settings.end());
    const pid_t pid = testsupport::startChild(arguments, environment, file, file);
    close(file);
    if (pid < 0)
        return std::nullopt;
    const fs::path scratch = log.parent_path();
    testsupport::PictureWait wait;
    wait.steadyFor = std::chrono::seconds(2);
    wait.running = [pid] { return testsupport::childRunning(pid); };
    const std::optional<testsupport::Screenshot> picture = testsupport::waitForPicture(
        [&]
        {
            return testsupport::captureWindow(
                testsupport::findWindow(program.windowTitle, display.environment(), scratch),
                display.environment(), scratch);
        },
        wait);
    kill(pid, SIGKILL);
    testsupport::waitForChild(pid);
    return picture;
}

// The picture with its red and blue channels exchanged.
testsupport::Screenshot redAndBlueExchanged(testsupport::Screenshot shot)
{
    for (testsupport::Rgb& p : shot.pixels)
        std::swap(p.r, p.b);
    return shot;
}

// The largest difference of a channel, in 8-bit steps.
int largestDifference(const testsupport::Screenshot& a, const testsupport::Screenshot& b)
{
    int largest = 0;
    for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
        largest =
            std::max({largest, std::abs(a.pixels[i].r - b.pixels[i].r),
                      std::abs(a.pixels[i].g - b.pixels[i].g), std::abs(a.pixels[i].b - b.pixels[i].b)});
    return largest;
}

// The two runners compile the same SPIR-V in two ways (lavapipe reads it, llvmpipe gets GLSL made from
// it), so their lit surfaces and ambient occlusion differ by a step here and there. Frame 60 at 96 x 54
// measured RMSE 0.016 (low-end), 0.023 (high-end) and 0.011 (directional light only), no pixel more
// than one step apart.
constexpr double kMaxRmse = 0.1;

TEST_F(GLRunnerEndToEnd, BothRunnersShowTheSameTimelineFrame)
{
    struct Case
    {
        const char* chain;
        ShownFrame frame;
    };
    for (const Case& c :
         {Case{"lowend", {{"TestType", "ExperienceMedium"}, package()}},
          Case{"highend", {{"TestType", "ExperienceHigh"}, package()}},
          Case{"directionalLightOnly", {{"RenderPipeline", "directionalLightOnly"}, package()}}})
    {
        SCOPED_TRACE(c.chain);
        const std::optional<testsupport::Screenshot> vulkan =
            showFrame(testsupport::kVulkanRunner, c.frame, display, folder / "vk.log");
        ASSERT_TRUE(vulkan) << "the Vulkan runner showed no drawn frame that held still\n"
                            << readTextFile(folder / "vk.log");
        const std::optional<testsupport::Screenshot> opengl =
            showFrame(testsupport::kOpenGLRunner, c.frame, display, folder / "gl.log");
        ASSERT_TRUE(opengl) << "the OpenGL runner showed no drawn frame that held still\n"
                            << readTextFile(folder / "gl.log");
        EXPECT_EQ(readTextFile(folder / "gl.log").find("Mesa: "), std::string::npos)
            << readTextFile(folder / "gl.log");
        const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "runners";
        const std::string name = std::string("frame60_") + c.chain;
        EXPECT_TRUE(testsupport::savePicture(*vulkan, pictures / (name + "_vulkan.png")));
        EXPECT_TRUE(testsupport::savePicture(*opengl, pictures / (name + "_opengl.png")));
        EXPECT_TRUE(testsupport::savePicture(testsupport::differencePicture(*vulkan, *opengl),
                                             pictures / (name + "_difference.png")));
        // NaN, which fails the bound, for pictures that are not drawn or not of one size.
        const double asShown = testsupport::rmse(*vulkan, *opengl),
                     exchanged = testsupport::rmse(redAndBlueExchanged(*vulkan), *opengl);
        std::printf(
            "%s chain, frame 60, 96x54: RMSE %.4f as shown (%.4f with the Vulkan picture's red and blue "
            "exchanged), channels at most %d steps apart\n",
            c.chain, asShown, exchanged, largestDifference(*vulkan, *opengl));
        EXPECT_LE(asShown, kMaxRmse);
        // Top-left corner, the background: the same bytes in both windows.
        const testsupport::Rgb corner = vulkan->at(0, 0), openglCorner = opengl->at(0, 0);
        EXPECT_EQ(corner.r, openglCorner.r);
        EXPECT_EQ(corner.g, openglCorner.g);
        EXPECT_EQ(corner.b, openglCorner.b);
    }
}

} // namespace

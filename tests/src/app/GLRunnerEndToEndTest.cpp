// CorvaneGPU_gl as a user runs it: on the test scene packages on llvmpipe, at a small resolution, each
// run on an X display of its own, with Mesa writing every OpenGL error the runner makes to its output
// (any such line fails the test). The same timeline frame shown by both runners is compared pixel by
// pixel.

#include "support/ChildProcess.h"
#include "support/PngFile.h"
#include "support/RunnerEndToEnd.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib defines names such as None that the headers above use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// The test scene made for the high-end chain: its surfaces also write the ambient term and the packed
// normals the chain's ambient occlusion reads.
std::string highEndPackage()
{
    return testsupport::binaryFile("testscene_high.vzp");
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
        const std::string scene = std::string(pipeline) == "highend" ? highEndPackage() : package();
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

// A driver that cannot give an OpenGL 4.3 context ends the start with a fatal error and -1.
TEST_F(GLRunnerEndToEnd, AStartWithoutAnOpenGL43ContextEndsWithAFatalError)
{
    const RunResult run = runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", package()},
                                    {"MESA_GL_VERSION_OVERRIDE=3.3", "MESA_GLSL_VERSION_OVERRIDE=330"});
    EXPECT_EQ(run.exitCode, 255) << run.output;
    EXPECT_NE(run.output.find("[FATAL ERROR]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Entering Rendering loop"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "results") && !fs::is_empty(folder / "results"));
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

// The window's pixels, RGB, read from the X server.
struct WindowPicture
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Window findWindow(Display* x, Window parent, const std::string& title)
{
    char* name = nullptr;
    if (XFetchName(x, parent, &name) && name)
    {
        const bool match = title == name;
        XFree(name);
        if (match)
            return parent;
    }
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = findWindow(x, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// One paused timeline frame as a demo run (testType ExperienceMedium: the low-end chain; ExperienceHigh:
// the high-end one) shows it.
struct ShownFrame
{
    const char* testType;
    std::string package;
};

// Starts the runner showing the frame, reads its window once it has shown it for a while, then ends it.
std::optional<WindowPicture> showFrame(const testsupport::RunnerProgram& program, const ShownFrame& frame,
                                       const testsupport::PrivateDisplay& display, const fs::path& log)
{
    std::string displayName;
    for (const std::string& entry : display.environment())
        if (entry.rfind("DISPLAY=", 0) == 0)
            displayName = entry.substr(8);
    std::vector<std::string> environment = display.environment();
    environment.push_back(kReportGLErrors);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid =
        testsupport::startChild({runner(program.name), "TestType", frame.testType, "Resolution", "96x54",
                                 "InitialFrame", "60", "Paused", "true", "FilePath", frame.package},
                                environment, file, file);
    close(file);
    if (pid < 0)
        return std::nullopt;
    std::optional<WindowPicture> picture;
    Display* x = XOpenDisplay(displayName.c_str());
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> seen;
    while (x && !picture && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Window window = findWindow(x, DefaultRootWindow(x), program.windowTitle);
        if (!window)
            continue;
        if (!seen)
            seen = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - *seen < std::chrono::seconds(3))
            continue; // let it show the frame a few times
        XImage* image = XGetImage(x, window, 0, 0, 96, 54, AllPlanes, ZPixmap);
        if (!image)
            continue;

        WindowPicture result{96, 54, {}};
        for (uint32_t row = 0; row < 54; ++row)
            for (uint32_t column = 0; column < 96; ++column)
            {
                const unsigned long pixel = XGetPixel(image, int(column), int(row));
                result.rgba.insert(result.rgba.end(),
                                   {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255});
            }
        XDestroyImage(image);
        picture = result;
    }
    if (x)
        XCloseDisplay(x);
    kill(pid, SIGKILL);
    testsupport::waitForChild(pid);
    return picture;
}

// Root-mean-square difference in 8-bit steps over R, G and B; with exchangeRedBlue the first picture's
// red and blue channels are taken the other way round.
double rmse(const WindowPicture& a, const WindowPicture& b, bool exchangeRedBlue)
{
    double sum = 0;
    for (size_t pixel = 0; pixel < a.rgba.size() / 4; ++pixel)
        for (size_t c = 0; c < 3; ++c)
        {
            const size_t from = exchangeRedBlue && c != 1 ? 2 - c : c;
            const double d = double(a.rgba[pixel * 4 + from]) - double(b.rgba[pixel * 4 + c]);
            sum += d * d;
        }
    return std::sqrt(sum / double(a.rgba.size() / 4 * 3));
}

// The largest difference allowed between the two runners' pictures of one frame, in 8-bit steps: a
// little above the figures measured at frame 60 of the test scene through the low-end chain, 0.021
// (24.5 with the Vulkan picture's red and blue exchanged), and of the high-end test scene through the
// high-end chain, 0.040 (23.2 exchanged).
constexpr double kMaxFrameRmse = 0.1;

// Timeline frame 60 at 96 x 54, paused, read from each runner's window: both show the same picture in
// the same channel order (the Vulkan runner's RGBA image reaches lavapipe's BGRA swapchain reordered).
// The RMSE with red and blue exchanged is printed too, so that a swap shows as such. The pictures are
// saved under <build>/tests/runners.
TEST_F(GLRunnerEndToEnd, BothRunnersShowTheSameTimelineFrame)
{
    struct Case
    {
        const char* chain;
        ShownFrame frame;
    };
    for (const Case& c : {Case{"lowend", {"ExperienceMedium", package()}},
                          Case{"highend", {"ExperienceHigh", highEndPackage()}}})
    {
        SCOPED_TRACE(c.chain);
        const std::optional<WindowPicture> vulkan =
            showFrame(testsupport::kVulkanRunner, c.frame, display, folder / "vk.log");
        ASSERT_TRUE(vulkan) << readTextFile(folder / "vk.log");
        const std::optional<WindowPicture> opengl =
            showFrame(testsupport::kOpenGLRunner, c.frame, display, folder / "gl.log");
        ASSERT_TRUE(opengl) << readTextFile(folder / "gl.log");
        EXPECT_EQ(readTextFile(folder / "gl.log").find("Mesa: "), std::string::npos)
            << readTextFile(folder / "gl.log");
        const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "runners";
        fs::create_directories(pictures);
        const std::string name = std::string("frame60_") + c.chain;
        EXPECT_TRUE(
            testsupport::writePng((pictures / (name + "_vulkan.png")).string(), 96, 54, vulkan->rgba));
        EXPECT_TRUE(
            testsupport::writePng((pictures / (name + "_opengl.png")).string(), 96, 54, opengl->rgba));
        const double asShown = rmse(*vulkan, *opengl, false), exchanged = rmse(*vulkan, *opengl, true);
        std::printf(
            "%s chain, frame 60, 96x54: RMSE %.4f as shown, %.4f with the Vulkan picture's red and blue "
            "exchanged\n",
            c.chain, asShown, exchanged);
        EXPECT_LE(asShown, kMaxFrameRmse);
        // Top-left corner, the background: the same bytes in both windows.
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_EQ(vulkan->rgba[channel], opengl->rgba[channel]) << "channel " << channel;
    }
}

} // namespace

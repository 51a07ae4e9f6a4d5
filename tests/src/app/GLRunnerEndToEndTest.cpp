// CorvaneGPU_gl as a user runs it: on the test scene package on llvmpipe, at a small resolution, each
// run on an X display of its own. The same timeline frame shown by both runners is compared pixel by
// pixel.

#include "support/ChildProcess.h"
#include "support/PngFile.h"
#include "support/PrivateDisplay.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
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

std::string runner(const char* name)
{
    return std::string(std::getenv("CORVANE_BIN_DIR")) + "/" + name;
}

std::string package()
{
    return std::string(std::getenv("CORVANE_BIN_DIR")) + "/testscene.vzp";
}

class GLRunnerEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(folder / "results");
        ASSERT_EQ(display.environment().size(), 2u);
    }

    int runRunner(std::vector<std::string> settings, std::vector<std::string> environment, std::string& output)
    {
        environment.insert(environment.end(), display.environment().begin(), display.environment().end());
        std::vector<std::string> args = {runner("CorvaneGPU_gl"), "Resolution", "96x54"};
        args.insert(args.end(), settings.begin(), settings.end());
        const int exitCode = testsupport::runChild(args, folder / "runner.log", environment);
        output = readTextFile(folder / "runner.log");
        return exitCode;
    }

    WorkingFolder working;
    const fs::path& folder = working.path();
    testsupport::PrivateDisplay display;
};

TEST_F(GLRunnerEndToEnd, CustomRunOfEachPipelineWritesAnOpenGLResult)
{
    for (const char* pipeline : {"highend", "lowend", "directionalLightOnly"})
    {
        SCOPED_TRACE(pipeline);
        const fs::path report = folder / "results" / (std::string(pipeline) + ".json");
        std::string output;
        const int exitCode = runRunner({"TestType", "Custom", "LoopCount", "1", "RenderPipeline", pipeline,
                                        "FilePath", package(), "ReportPath", report.string()},
                                       {}, output);
        ASSERT_EQ(exitCode, 0) << output;
        EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
        std::string error;
        const json::Value document = json::parse(readTextFile(report), &error);
        ASSERT_TRUE(error.empty()) << error;
        for (const char* section : {"hardware", "software", "frames", "result", "configuration"})
            EXPECT_TRUE(document.contains(section)) << section;
        EXPECT_EQ(json::asString(json::member(json::member(document, "software"), "api")), "OpenGL 4.3");
        EXPECT_FALSE(json::asString(json::member(document, "glVendor")).empty());
        EXPECT_NE(json::asString(json::member(document, "usedDeviceName")).find("llvmpipe"), std::string::npos);
        const json::Value& configuration = json::member(document, "configuration");
        EXPECT_FALSE(configuration.contains("useVulkanSecondaryCommandBuffers"));
        EXPECT_TRUE(configuration.contains("windowResolution"));
        EXPECT_EQ(json::asInt(json::member(json::member(document, "frames"), "count")), 120 - 3);
        EXPECT_GT(json::asInt(json::member(json::member(document, "result"), "score")), 0);
    }
}

// A driver that cannot give an OpenGL 4.3 context ends the start with a fatal error and -1.
TEST_F(GLRunnerEndToEnd, AStartWithoutAnOpenGL43ContextEndsWithAFatalError)
{
    std::string output;
    const int exitCode = runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", package()},
                                   {"MESA_GL_VERSION_OVERRIDE=3.3", "MESA_GLSL_VERSION_OVERRIDE=330"}, output);
    EXPECT_EQ(exitCode, 255) << output;
    EXPECT_NE(output.find("[FATAL ERROR]"), std::string::npos) << output;
    EXPECT_EQ(output.find("Entering Rendering loop"), std::string::npos) << output;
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

// Starts the runner watching one paused timeline frame, reads its window once it has shown frames
// for a while, then ends it.
std::optional<WindowPicture> showFrame(const char* program, const char* title, const testsupport::PrivateDisplay& display,
                                       const fs::path& log)
{
    std::string displayName;
    for (const std::string& entry : display.environment())
        if (entry.rfind("DISPLAY=", 0) == 0)
            displayName = entry.substr(8);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = testsupport::startChild({runner(program), "TestType", "ExperienceMedium", "Resolution",
                                               "96x54", "InitialFrame", "60", "Paused", "true", "FilePath", package()},
                                              display.environment(), file, file);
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
        const Window window = findWindow(x, DefaultRootWindow(x), title);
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
                result.rgba.insert(result.rgba.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255});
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

// The largest difference allowed between the two runners' pictures of one frame (measured on the drawn
// test scene through the low-end chain: 0.02, against 24.5 with the Vulkan picture's red and blue
// exchanged).
constexpr double kMaxFrameRmse = 2.0;

// Timeline frame 60 of the test scene at 96 x 54, paused, read from each runner's window: both show
// the same picture in the same channel order (the Vulkan runner's RGBA image reaches lavapipe's BGRA
// swapchain reordered). The RMSE with red and blue exchanged is printed too, so that a swap shows as
// such. Both pictures are saved under <build>/tests/runners.
TEST_F(GLRunnerEndToEnd, BothRunnersShowTheSameTimelineFrame)
{
    const std::optional<WindowPicture> vulkan =
        showFrame("CorvaneGPU_vk", "Corvane GPU <Vulkan>", display, folder / "vk.log");
    ASSERT_TRUE(vulkan) << readTextFile(folder / "vk.log");
    const std::optional<WindowPicture> opengl =
        showFrame("CorvaneGPU_gl", "Corvane GPU <OpenGL>", display, folder / "gl.log");
    ASSERT_TRUE(opengl) << readTextFile(folder / "gl.log");
    const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "runners";
    fs::create_directories(pictures);
    EXPECT_TRUE(testsupport::writePng((pictures / "frame60_vulkan.png").string(), 96, 54, vulkan->rgba));
    EXPECT_TRUE(testsupport::writePng((pictures / "frame60_opengl.png").string(), 96, 54, opengl->rgba));
    const double asShown = rmse(*vulkan, *opengl, false), exchanged = rmse(*vulkan, *opengl, true);
    std::printf("frame 60, 96x54: RMSE %.4f as shown, %.4f with the Vulkan picture's red and blue exchanged\n",
                asShown, exchanged);
    EXPECT_LE(asShown, kMaxFrameRmse);
    // Top-left corner, the background: the same bytes in both windows.
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(vulkan->rgba[c], opengl->rgba[c]) << "channel " << c;
}

} // namespace

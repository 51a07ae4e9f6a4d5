// The debug overlay in a running CorvaneGPU_vk, as a developer uses it: an interactive run of the
// high-end chain on the test scene (paused, so frames stay alike) under the Khronos validation layer
// (any message fails the test), on an X display of its own. F10 shows the overlay where its windows
// open and nowhere else; "Save" writes "pipeline_parameters.json" and "Load" applies it; "Export to
// json" writes the lights the frame sees. Screenshots land in the build folder
// (tests/debug-overlay/*.png).

#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/WindowPicture.h"
#include "support/WorkingFolder.h"
#include "support/XwdScreenshot.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 450;

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Area
{
    unsigned x0, y0, x1, y1;
};

// The share of pixels in the area that show an overlay title bar: the style's blue over 10 % of the
// scene.
double titleBlue(const testsupport::Screenshot& shot, const Area& area)
{
    size_t blue = 0;
    for (unsigned y = area.y0; y < area.y1; ++y)
        for (unsigned x = area.x0; x < area.x1; ++x)
        {
            const testsupport::Rgb p = shot.at(x, y);
            blue += p.b > 100 && p.b > p.r + 60 && p.b > p.g + 60 ? 1 : 0;
        }
    return static_cast<double>(blue) / static_cast<double>((area.x1 - area.x0) * (area.y1 - area.y0));
}

// The share of pixels in the area that differ between the two pictures; NaN, which fails every bound,
// unless both are drawn pictures of one size.
double changed(const testsupport::Screenshot& a, const testsupport::Screenshot& b, const Area& area)
{
    if (!testsupport::comparable(a, b))
        return std::numeric_limits<double>::quiet_NaN();
    size_t differing = 0;
    for (unsigned y = area.y0; y < area.y1; ++y)
        for (unsigned x = area.x0; x < area.x1; ++x)
        {
            const testsupport::Rgb p = a.at(x, y), q = b.at(x, y);
            differing += p.r == q.r && p.g == q.g && p.b == q.b ? 0 : 1;
        }
    return static_cast<double>(differing) / static_cast<double>((area.x1 - area.x0) * (area.y1 - area.y0));
}

// The title bars of "Debug parameters" at (100, 100), "Debug info" at (300, 100) and "Light editor" at
// (0.8 x 800, 100), short of their titles' text.
constexpr Area kTitleBars[] = {{240, 102, 290, 116}, {395, 102, 450, 116}, {748, 102, 758, 116}};
// Where no window of the overlay opens: the strip between the info panel and the light editor, and
// the strip under all three.
constexpr Area kClearOfPanels[] = {{470, 0, 630, kHeight}, {0, 400, kWidth, kHeight}};

// Where the buttons are drawn at the default scale: the first row under each title.
constexpr int kButtonRow = 137;
constexpr int kSaveX = 261, kLoadX = 294, kExportX = 700;

class DebugOverlayEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        vktest::enableValidation();
        vktest::takeValidationMessages();
        ASSERT_EQ(display.environment().size(), 2u);
        pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "debug-overlay";
        fs::create_directories(pictures);
        const std::string bin = std::getenv("CORVANE_BIN_DIR");
        const int log = open((folder / "runner.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        runner = testsupport::startChild({bin + "/CorvaneGPU_vk", "Resolution",
                                          std::to_string(kWidth) + "x" + std::to_string(kHeight), "FilePath",
                                          bin + "/testscene.vzp", "RenderPipeline", "highend", "Paused",
                                          "true", "InitialFrame", "10"},
                                         display.environment(), log, log);
        close(log);
        ASSERT_GT(runner, 0);
        window = waitForWindow();
        ASSERT_FALSE(window.empty()) << readText(folder / "runner.log");
    }
    void TearDown() override
    {
        if (runner > 0)
        {
            key("Escape");
            // A runner that does not take the key (a test stopped half way) is ended, not waited on.
            const auto deadline = std::chrono::steady_clock::now() + testsupport::pictureDeadline();
            const int code = testsupport::waitForChild(runner, [&] {
                if (std::chrono::steady_clock::now() > deadline)
                    kill(runner, SIGKILL);
            });
            EXPECT_EQ(code, 0) << readText(folder / "runner.log");
        }
        const std::string log = readText(folder / "runner.log");
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }

    int run(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        const fs::path out = folder / "tool.out";
        const int code = testsupport::runChild(arguments, out, display.environment());
        if (output)
            *output = readText(out);
        return code;
    }
    void xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        run(arguments);
    }
    std::string waitForWindow()
    {
        std::string id;
        waitUntil([&] {
            return run({"xdotool", "search", "--onlyvisible", "--name", "^Corvane GPU <Vulkan>$"}, &id) == 0 &&
                   !id.empty();
        });
        return id.substr(0, id.find('\n'));
    }

    // Waits until the condition holds, with the deadline of every picture test: frames on lavapipe
    // under validation are slow, and slower on a busy machine.
    bool waitUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + testsupport::pictureDeadline();
        do
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        } while (std::chrono::steady_clock::now() < end && testsupport::childRunning(runner));
        return false;
    }

    // The window's picture; saved as tests/debug-overlay/<name>.png when named.
    testsupport::Screenshot screenshot(const std::string& name = {})
    {
        testsupport::Screenshot shot = testsupport::captureWindow(window, display.environment(), folder);
        if (!name.empty() && !shot.empty())
            testsupport::savePicture(shot, pictures / (name + ".png"));
        return shot;
    }

    // The paused scene once its picture holds still: drawn (not the black of a window before its
    // first frame), lit almost everywhere and alike for two seconds, past the first frames, which may
    // differ from the ones after.
    testsupport::Screenshot steadyPicture(const std::string& name)
    {
        testsupport::PictureWait wait;
        wait.shows = [](const testsupport::Screenshot& shot)
        { return shot.width == kWidth && shot.height == kHeight && testsupport::litShare(shot) >= 0.9; };
        wait.steadyFor = std::chrono::seconds(2);
        wait.running = [this] { return testsupport::childRunning(runner); };
        const std::optional<testsupport::Screenshot> steady =
            testsupport::waitForPicture([this] { return screenshot(); }, wait);
        EXPECT_TRUE(steady) << "the paused scene's picture never held still";
        const testsupport::Screenshot shot = steady ? *steady : screenshot();
        if (!shot.empty())
            testsupport::savePicture(shot, pictures / (name + ".png"));
        return shot;
    }

    // Shown once the info panel's title bar is drawn.
    void showOverlay()
    {
        key("F10");
        ASSERT_TRUE(waitUntil([&] { return titleBlue(screenshot(), kTitleBars[1]) > 0.95; }))
            << "F10 showed no overlay";
    }

    // Keys go to the runner's window: a press, then a release, each dispatched at the next frame.
    void key(const char* name) { xdotool({"key", "--window", window, name}); }

    // A click as ImGui must see it, each step waited for in the frames drawn: the pointer over the
    // button (drawn hovered), the button held (drawn active: ImGui reads the button's state once a
    // frame), then released over it (drawn hovered again: that frame ran the button's action).
    void click(int x, int y)
    {
        xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        ASSERT_TRUE(waitUntil([&] { return buttonFace(screenshot(), x, y) == Face::Hovered; }))
            << "the button at " << x << ", " << y << " was never drawn hovered";
        xdotool({"mousedown", "1"});
        const bool held = waitUntil([&] { return buttonFace(screenshot(), x, y) == Face::Held; });
        xdotool({"mouseup", "1"});
        ASSERT_TRUE(held) << "the button at " << x << ", " << y << " was never drawn held";
        ASSERT_TRUE(waitUntil([&] { return buttonFace(screenshot(), x, y) == Face::Hovered; }))
            << "the button at " << x << ", " << y << " was never drawn released";
    }

    enum class Face
    {
        Idle,
        Hovered,
        Held
    };
    // The overlay's button colours, told apart by the mean of the face around (x, y) with its white
    // text left out: idle is a dark blue, hovered adds green, held is a brighter blue.
    static Face buttonFace(const testsupport::Screenshot& shot, int x, int y)
    {
        if (shot.width != kWidth || shot.height != kHeight)
            return Face::Idle;
        double green = 0.0, blue = 0.0;
        int count = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
            {
                const testsupport::Rgb p = shot.at(static_cast<unsigned>(x + dx), static_cast<unsigned>(y + dy));
                if (p.r > 120)
                    continue; // text
                green += p.g;
                blue += p.b;
                ++count;
            }
        if (count == 0 || green / count < 90.0)
            return Face::Idle;
        return blue / count > 231.0 ? Face::Held : Face::Hovered;
    }

    WorkingFolder working;
    const fs::path& folder = working.path();
    testsupport::PrivateDisplay display;
    fs::path pictures;
    pid_t runner = -1;
    std::string window;
};

TEST_F(DebugOverlayEndToEnd, F10ShowsThePanelsWhereTheyOpenAndHidesThemAgain)
{
    const testsupport::Screenshot hidden = steadyPicture("hidden");
    ASSERT_EQ(hidden.width, kWidth);
    ASSERT_EQ(hidden.height, kHeight);
    key("F10");
    testsupport::Screenshot shown;
    ASSERT_TRUE(waitUntil([&] { return titleBlue(shown = screenshot(), kTitleBars[1]) > 0.95; }));
    shown = screenshot("shown");
    for (const Area& bar : kTitleBars)
    {
        SCOPED_TRACE(bar.x0);
        EXPECT_GT(titleBlue(shown, bar), 0.95);
        EXPECT_LT(titleBlue(hidden, bar), 0.5);
        EXPECT_GT(changed(hidden, shown, bar), 0.9);
    }
    for (const Area& clear : kClearOfPanels)
        EXPECT_EQ(changed(hidden, shown, clear), 0.0) << clear.x0 << ", " << clear.y0;

    key("F10");
    testsupport::Screenshot again;
    ASSERT_TRUE(waitUntil([&] { return titleBlue(again = screenshot(), kTitleBars[1]) < 0.5; }));
    again = steadyPicture("hidden_again");
    // The scene as it was before: showing the overlay changed nothing it draws.
    EXPECT_EQ(changed(hidden, again, {0, 0, kWidth, kHeight}), 0.0);
}

TEST_F(DebugOverlayEndToEnd, SaveWritesTheParametersAndLoadAppliesThem)
{
    ASSERT_NO_FATAL_FAILURE(showOverlay());
    ASSERT_NO_FATAL_FAILURE(click(kSaveX, kButtonRow));
    const fs::path file = folder / "pipeline_parameters.json";
    ASSERT_TRUE(fs::exists(file)) << readText(folder / "runner.log");
    std::string error;
    json::Value saved = json::parse(readText(file), &error);
    ASSERT_TRUE(error.empty()) << error;
    // The high-end chain's routines, each with its live values.
    for (const char* key : {"vignetteIntensity", "tonemapWhiteScale", "dofBokehCorners", "lightRaySampleCount",
                            "ssaoParameters.effectRad", "cmaaLumaWeights", "bloomLuminanceGate"})
        EXPECT_TRUE(saved.contains(key)) << key;
    ASSERT_NE(json::asDouble(json::member(saved, "vignetteIntensity")), 0.875);
    ASSERT_NE(json::asInt(json::member(saved, "dofBokehCorners")), 7);

    // A changed file is loaded into the routines: the vignette darkens the corners, and saved again,
    // the routines give back the change.
    const testsupport::Screenshot before = screenshot("before_load");
    saved["vignetteIntensity"] = 0.875;
    saved["dofBokehCorners"] = 7;
    {
        std::ofstream out(file);
        out << json::write(saved);
    }
    ASSERT_NO_FATAL_FAILURE(click(kLoadX, kButtonRow));
    testsupport::Screenshot after;
    EXPECT_TRUE(waitUntil([&] {
        after = screenshot();
        const testsupport::Rgb was = before.at(4, kHeight - 4), now = after.at(4, kHeight - 4);
        return now.r + now.g + now.b < was.r + was.g + was.b - 30;
    })) << "the loaded vignette never darkened the corner";
    screenshot("after_load");
    fs::remove(file);
    ASSERT_NO_FATAL_FAILURE(click(kSaveX, kButtonRow));
    ASSERT_TRUE(fs::exists(file));
    const json::Value resaved = json::parse(readText(file), &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_DOUBLE_EQ(json::asDouble(json::member(resaved, "vignetteIntensity")), 0.875);
    EXPECT_EQ(json::asInt(json::member(resaved, "dofBokehCorners")), 7);
    EXPECT_DOUBLE_EQ(json::asDouble(json::member(resaved, "tonemapWhiteScale")),
                     json::asDouble(json::member(saved, "tonemapWhiteScale")));
}

TEST_F(DebugOverlayEndToEnd, ExportWritesTheLightsTheFrameSees)
{
    ASSERT_NO_FATAL_FAILURE(showOverlay());
    ASSERT_NO_FATAL_FAILURE(click(kExportX, kButtonRow));
    screenshot("exported");
    const fs::path file = folder / "light_data.json";
    ASSERT_TRUE(fs::exists(file)) << readText(folder / "runner.log");
    std::string error;
    const json::Value document = json::parse(readText(file), &error);
    ASSERT_TRUE(error.empty()) << error;
    // The test scene's sun and its four point lights, with the colour and range the package gives them.
    struct Expected
    {
        double r, g, b, range;
    };
    const std::map<std::string, Expected> expected = {{"Sun", {1.0, 0.95, 0.85, 3.0}},
                                                      {"PointLight_0", {1.0, 0.3, 0.2, 8.0}},
                                                      {"PointLight_1", {0.2, 1.0, 0.3, 8.0}},
                                                      {"PointLight_2", {0.3, 0.4, 1.0, 8.0}},
                                                      {"PointLight_3", {1.0, 0.9, 0.4, 8.0}}};
    std::map<std::string, Expected> written;
    for (const json::Value& light : json::asArray(json::member(document, "Lights")))
    {
        const auto& colour = json::asArray(json::member(light, "color"));
        ASSERT_EQ(colour.size(), 3u);
        written[json::asString(json::member(light, "name"))] = {
            json::asDouble(colour[0]), json::asDouble(colour[1]), json::asDouble(colour[2]),
            json::asDouble(json::member(light, "range"))};
    }
    ASSERT_EQ(written.size(), expected.size());
    for (const auto& [name, light] : expected)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(written.count(name), 1u);
        const Expected& w = written.at(name);
        EXPECT_NEAR(w.r, light.r, 1e-5);
        EXPECT_NEAR(w.g, light.g, 1e-5);
        EXPECT_NEAR(w.b, light.b, 1e-5);
        EXPECT_NEAR(w.range, light.range, 1e-5);
    }
}

} // namespace

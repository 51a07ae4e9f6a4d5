// The debug overlay in a running CorvaneGPU_vk, as a developer uses it: an interactive run of the
// high-end chain on the test scene (paused, so frames stay alike) under the Khronos validation layer
// (any message fails the test), on an X display of its own. F10 shows the overlay where its windows
// open and nowhere else; "Save" writes "pipeline_parameters.json" and "Load" applies it; "Export to
// json" writes the lights the frame sees. Screenshots land in the build folder
// (tests/debug-overlay/*.png).

#include "support/ChildProcess.h"
#include "support/DebugOverlayDriver.h"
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

// The share of pixels in the area that differ between the two pictures; NaN, which fails every bound,
// unless both are drawn pictures of one size.
double changed(const testsupport::Screenshot& a, const testsupport::Screenshot& b,
               const testsupport::Area& area)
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

using testsupport::Area;
using testsupport::kButtonRow;
using testsupport::kLoadX;
using testsupport::kSaveX;
using testsupport::titleBlue;

// The title bars of "Debug parameters" at (100, 100), "Debug info" at (300, 100) and "Light editor" at
// (0.8 x 800, 100), short of their titles' text.
constexpr Area kTitleBars[] = {testsupport::kParametersTitleBar, {395, 102, 450, 116}, {748, 102, 758, 116}};
// Where no window of the overlay opens: the strip between the info panel and the light editor, and
// the strip under all three.
constexpr Area kClearOfPanels[] = {{470, 0, 630, kHeight}, {0, 400, kWidth, kHeight}};

// The light editor's button, in the row of the parameters panel's.
constexpr int kExportX = 700;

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
        window = testsupport::waitForWindow(runner, "Corvane GPU <Vulkan>", display.environment(), folder);
        ASSERT_FALSE(window.empty()) << readTextFile(folder / "runner.log");
        overlay.emplace(display.environment(), folder, runner, window);
    }
    void TearDown() override
    {
        if (runner > 0)
        {
            if (overlay)
                overlay->key("Escape");
            // A runner that does not take the key (a test stopped half way) is ended, not waited on.
            const auto deadline = std::chrono::steady_clock::now() + testsupport::pictureDeadline();
            const int code = testsupport::waitForChild(runner, [&] {
                if (std::chrono::steady_clock::now() > deadline)
                    kill(runner, SIGKILL);
            });
            EXPECT_EQ(code, 0) << readTextFile(folder / "runner.log");
        }
        const std::string log = readTextFile(folder / "runner.log");
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }

    // The window's picture; saved as tests/debug-overlay/<name>.png when named.
    testsupport::Screenshot screenshot(const std::string& name = {})
    {
        testsupport::Screenshot shot = overlay->screenshot();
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
    void showOverlay() { ASSERT_TRUE(overlay->showOverlay(kTitleBars[1])) << "F10 showed no overlay"; }
    bool waitUntil(const std::function<bool()>& condition) const
    {
        return testsupport::waitWhileRunning(runner, condition);
    }
    void click(int x, int y) const { overlay->click(x, y); }

    WorkingFolder working;
    const fs::path& folder = working.path();
    testsupport::PrivateDisplay display;
    fs::path pictures;
    pid_t runner = -1;
    std::string window;
    std::optional<testsupport::DebugOverlayDriver> overlay;
};

TEST_F(DebugOverlayEndToEnd, F10ShowsThePanelsWhereTheyOpenAndHidesThemAgain)
{
    const testsupport::Screenshot hidden = steadyPicture("hidden");
    ASSERT_EQ(hidden.width, kWidth);
    ASSERT_EQ(hidden.height, kHeight);
    overlay->key("F10");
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

    overlay->key("F10");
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
    ASSERT_TRUE(fs::exists(file)) << readTextFile(folder / "runner.log");
    std::string error;
    json::Value saved = json::parse(readTextFile(file), &error);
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
    const json::Value resaved = json::parse(readTextFile(file), &error);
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
    ASSERT_TRUE(fs::exists(file)) << readTextFile(folder / "runner.log");
    std::string error;
    const json::Value document = json::parse(readTextFile(file), &error);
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

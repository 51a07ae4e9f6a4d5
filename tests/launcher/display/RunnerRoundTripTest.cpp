// The launcher starts the real Vulkan runner the way a test page does (from "binaries/", on a
// package under "assets/vzp/", with uploads on), finds the result file the runner wrote and reads it
// back. The runner gets an X display of its own and the validation layer (any message fails).

#include "launcher/LauncherModel.h"
#include "launcher/RunnerLaunch.h"

#include "support/PrivateDisplay.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace fs = std::filesystem;

namespace CorvaneLauncher
{
namespace
{

TEST(RunnerRoundTrip, TheLauncherReadsBackWhatTheRunnerWrote)
{
    testsupport::PrivateDisplay display;
    ASSERT_EQ(display.environment().size(), 2u);
    for (const std::string& entry : display.environment())
    {
        const size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // Nothing listens there: the upload fails and the file keeps "id" -1 and no url.
    setenv("CORVANE_RESULTS_URL", "http://127.0.0.1:9", 1);
    vktest::enableValidation();
    vktest::takeValidationMessages();

    WorkingFolder working;
    const fs::path bin = std::getenv("CORVANE_BIN_DIR");
    fs::create_directories("binaries");
    fs::create_directories("assets/vzp");
    fs::create_symlink(bin / "CorvaneGPU_vk", "binaries/CorvaneGPU_vk");
    fs::create_symlink(bin / "testscene.vzp", "assets/vzp/mobile_bc7.vzp");
    std::ofstream("config") << "Resolution 96x54\n"; // a small window; the launcher never sets it

    LauncherModel model;
    model.loadHistory();
    TestSettings custom;
    custom.resolution = "160x90";
    custom.contentQuality = "Medium";
    const LaunchSettings settings = defaultLaunchSettings("Custom", model);
    ASSERT_EQ(settings.runnerFolder, "binaries/");
    ASSERT_EQ(settings.assetPath, "assets/vzp/");
    EXPECT_TRUE(startBenchmark(&custom, settings));

    const std::string name = model.findNewestResult();
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(model.loadNewResult(name));
    const ResultEntry* entry = model.findResult(model.getNewestHistoryPath());
    ASSERT_NE(entry, nullptr);

    std::string error;
    const json::Value document = json::parse(readTextFile("results/" + name), &error);
    ASSERT_TRUE(error.empty()) << error;
    const json::Value& result = json::member(document, "result");
    const json::Value& hardware = json::member(document, "hardware");
    const json::Value& frames = json::member(document, "frames");

    EXPECT_EQ(entry->fileName, name);
    EXPECT_EQ(entry->settings.resolution, "160x90");
    EXPECT_EQ(entry->settings.contentQuality, "Medium");
    EXPECT_EQ(entry->testType, "Custom");
    EXPECT_EQ(entry->textureCompression, "bc7");
    EXPECT_EQ(entry->api, "Vulkan 1.0");
    EXPECT_EQ(entry->gpuName, json::asString(json::member(document, "usedDeviceName")));
    EXPECT_NE(entry->gpuName.find("llvmpipe"), std::string::npos);
    EXPECT_EQ(entry->url, "");
    EXPECT_EQ(json::asInt(json::member(result, "id")), -1);
    EXPECT_EQ(entry->testDate, json::asString(json::member(result, "testDate")));
    EXPECT_FALSE(entry->testDate.empty());
    // Frame rates are shown whole (a first frame slower than a second shows a minimum of 0).
    for (const auto& [field, key] : {std::pair{&entry->averageFPS, "averageFPS"},
                                     std::pair{&entry->minFPS, "minFPS"}, std::pair{&entry->maxFPS, "maxFPS"}})
        EXPECT_EQ(*field, std::to_string(static_cast<int64_t>(json::asDouble(json::member(result, key))))) << key;
    EXPECT_EQ(entry->score, std::to_string(json::asInt(json::member(result, "score"))));
    EXPECT_EQ(entry->cpuName,
              json::asString(json::member(json::item(json::member(json::member(hardware, "cpu"), "modules"), 0), "name")));
    EXPECT_FALSE(entry->cpuName.empty());
    EXPECT_EQ(entry->os, json::asString(json::member(json::member(hardware, "os"), "type")));
    const json::Value& memory = json::member(hardware, "memory");
    EXPECT_EQ(entry->memory, json::asString(json::member(memory, "total")) + " " +
                                 json::asString(json::member(memory, "type")) + " " +
                                 json::asString(json::member(memory, "timing")));

    const auto& times = json::asArray(json::member(frames, "frameTimes"));
    EXPECT_GE(json::asInt(json::member(frames, "count")), 1);
    ASSERT_EQ(entry->frameTimes.size(), times.size());
    ASSERT_FALSE(times.empty());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(entry->frameTimes[i], json::asInt(times[i])) << i;

    const std::string messages = vktest::takeValidationMessages();
    EXPECT_TRUE(messages.empty()) << messages;
}

} // namespace
} // namespace CorvaneLauncher

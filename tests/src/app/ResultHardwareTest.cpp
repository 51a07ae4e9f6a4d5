#include "FakeBenchmarkHost.h"
#include "app/Application.h"
#include "app/BenchmarkController.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{

// A loop's result file carries the description of the machine it ran on, read at that loop's end.
TEST(ResultHardware, ResultFileCarriesTheHardwareDescription)
{
    WorkingFolder folder; // where the runner leaves its hardware report
    ConfigVariableStore::instance().clear();
    registerSettings();
    FakeBenchmarkHost host(8);
    BenchmarkController controller;
    controller.setHost(&host);
    Application application;
    controller.writeResults("result.json", application);

    const std::string text = readTextFile("result.json");
    const json::Value document = json::parse(text, nullptr);
    const json::Value& hardware = json::member(document, "hardware");
    SCOPED_TRACE(text);
    EXPECT_TRUE(json::member(hardware, "error").is_null());
    const auto firstModule = [&](const char* section)
    { return json::item(json::member(json::member(hardware, section), "modules"), 0); };
    EXPECT_FALSE(json::asString(json::member(firstModule("cpu"), "name")).empty());
    EXPECT_FALSE(json::asString(json::member(json::member(hardware, "memory"), "total")).empty());
    EXPECT_FALSE(json::asString(json::member(firstModule("gpu"), "name")).empty());
    EXPECT_TRUE(json::member(hardware, "os").is_object());
    // The report it was made from stays beside the result, as the runner leaves it.
    EXPECT_TRUE(fs::exists("hwinfo"));
}

} // namespace

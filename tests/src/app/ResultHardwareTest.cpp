#include "FakeBenchmarkHost.h"
#include "app/Application.h"
#include "app/BenchmarkController.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "json/Json.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

// A loop's result file carries the description of the machine it ran on, read at that loop's end.
TEST(ResultHardware, ResultFileCarriesTheHardwareDescription)
{
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("result_hardware_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);

    ConfigVariableStore::instance().clear();
    registerSettings();
    FakeBenchmarkHost host(8);
    BenchmarkController controller;
    controller.setHost(&host);
    Application application;
    controller.writeResults("result.json", application);

    std::ifstream file("result.json");
    std::stringstream text;
    text << file.rdbuf();
    const json::Value document = json::parse(text.str(), nullptr);
    const json::Value& hardware = json::member(document, "hardware");
    SCOPED_TRACE(text.str());
    EXPECT_TRUE(json::member(hardware, "error").is_null());
    const auto firstModule = [&](const char* section) {
        return json::item(json::member(json::member(hardware, section), "modules"), 0);
    };
    EXPECT_FALSE(json::asString(json::member(firstModule("cpu"), "name")).empty());
    EXPECT_FALSE(json::asString(json::member(json::member(hardware, "memory"), "total")).empty());
    EXPECT_FALSE(json::asString(json::member(firstModule("gpu"), "name")).empty());
    EXPECT_TRUE(json::member(hardware, "os").is_object());
    // The report it was made from stays beside the result, as the runner leaves it.
    EXPECT_TRUE(fs::exists("hwinfo"));

    fs::current_path(previous);
    fs::remove_all(folder);
}

} // namespace

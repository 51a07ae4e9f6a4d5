// Both runners given settings a user can get wrong, as a user gives them: on the command line or in the
// "config" file, on an X display of the test's own, in a working folder of the test's own. A start that
// cannot go on ends with a FatalError line and exit code 255 and leaves nothing in the working folder;
// a value that cannot be read is warned about and the run goes on with the value kept.

#include "support/RunnerEndToEnd.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using testsupport::RunResult;

struct Case
{
    const char* what;
    std::vector<std::string> settings; // after "Resolution 96x54"
    int exitCode;
    std::vector<std::string> lines; // each in the output
};

class RunnerSettingsEndToEnd : public testing::TestWithParam<const testsupport::RunnerProgram*>
{
  protected:
    void SetUp() override
    {
        if (vulkan())
        {
            vktest::enableValidation(); // the runner inherits the layer and its settings
            vktest::takeValidationMessages();
        }
        ASSERT_EQ(display.environment().size(), 2u);
    }
    void TearDown() override
    {
        if (vulkan())
        {
            const std::string messages = vktest::takeValidationMessages();
            EXPECT_TRUE(messages.empty()) << messages;
        }
    }

    bool vulkan() const { return GetParam() == &testsupport::kVulkanRunner; }

    // Runs each case in a fresh working folder below the test's; what the runner left there is checked.
    void runCases(const std::vector<Case>& cases, const std::string& configFile = "")
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const fs::path caseFolder = working.path() / std::to_string(caseNumber++);
            fs::create_directories(caseFolder);
            fs::current_path(caseFolder);
            if (!configFile.empty())
                std::ofstream("config") << configFile;
            // The log goes beside the case's folder: a start that fails must leave the folder as it was.
            const fs::path logFolder = caseFolder.string() + ".log";
            fs::create_directories(logFolder);
            const RunResult run = testsupport::runRunner(*GetParam(), display, logFolder, c.settings,
                                                         {"MESA_DEBUG=1"});
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            for (const std::string& line : c.lines)
                EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
            EXPECT_EQ(run.output.find("Mesa: "), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Unknown ConfigVariable with: " + testsupport::binaryFile(GetParam()->name)),
                      std::string::npos)
                << run.output;
            if (c.exitCode == 255)
            {
                std::vector<std::string> left;
                for (const auto& entry : fs::directory_iterator(caseFolder))
                    if (entry.path().filename() != "config")
                        left.push_back(entry.path().filename().string());
                EXPECT_TRUE(left.empty()) << "the failed start left " << left.front();
                EXPECT_EQ(run.output.find("Entering Rendering loop"), std::string::npos) << run.output;
            }
            fs::current_path(working.path());
        }
    }

    WorkingFolder working;
    testsupport::PrivateDisplay display;
    int caseNumber = 0;
};

std::string package()
{
    return testsupport::binaryFile("testscene.vzp");
}

// A Custom run would make the default "results" folder; a failed start must not have made it.
TEST_P(RunnerSettingsEndToEnd, StartsThatCannotGoOnEndWithAFatalErrorAndLeaveNothing)
{
    const std::vector<std::string> custom = {"TestType", "Custom", "LoopCount", "1", "FilePath", package()};
    auto with = [&](std::vector<std::string> settings)
    {
        settings.insert(settings.begin(), custom.begin(), custom.end());
        return settings;
    };
    runCases({
        {"negative window size",
         with({"Resolution", "-320x-180"}),
         255,
         {"[FATAL ERROR] Invalid window size -320x-180: a window is 1 to 32767 pixels a side."}},
        {"zero window size", with({"Resolution", "0x90"}), 255, {"[FATAL ERROR] Invalid window size 0x90"}},
        {"window larger than X allows",
         with({"Resolution", "100000x100000"}),
         255,
         {"[FATAL ERROR] Invalid window size 100000x100000"}},
        // A thin window, so that nothing large is made before the device's limit is found.
        {"window wider than the device's largest image",
         with({"Resolution", "16385x8"}),
         255,
         {"start-up failed: the window's 16385x8 pixels exceed the device's largest image, 16384 pixels a side",
          "[FATAL ERROR] Could not create the graphics context."}},
        {"missing package",
         {"TestType", "Custom", "LoopCount", "1", "FilePath", "nope.vzp"},
         255,
         {"[ERROR] Could not open the scene package nope.vzp: No such file or directory",
          "[FATAL ERROR] Failed to load scenario."}},
    });
}

// lavapipe samples BC7 but neither ETC2 nor ASTC, llvmpipe's OpenGL all three: on lavapipe the start
// refuses the ETC2 and ASTC packages, naming the format; on llvmpipe they load. The benchmark's mobile
// packages are read only up to that check, or, on llvmpipe, run as an interactive run from the
// timeline's last frames, so that the loop ends within a few frames.
TEST_P(RunnerSettingsEndToEnd, TexturesOfAFormatTheDeviceCannotSampleEndTheStart)
{
    const std::string assets = testsupport::binaryFile("assets/vzp");
    for (const char* compression : {"etc2", "astc"})
    {
        SCOPED_TRACE(compression);
        const std::string format = std::string(compression) == "etc2" ? "ETC2" : "ASTC 4x4";
        const std::vector<std::string> settings = {"AssetPath",     assets,    "TextureCompression",
                                                   compression,     "RenderPipeline", "lowend",
                                                   "LoopCount",     "1",       "InitialFrame",
                                                   "7196"};
        if (vulkan())
            runCases({{"lavapipe", settings, 255,
                       {"[FATAL ERROR] The device cannot sample the texture format " + format,
                        "[FATAL ERROR] Failed to load scenario."}}});
        else
            runCases({{"llvmpipe", settings, 0, {"[DEBUG] Shutting down."}}});
    }
}

// A value that cannot be read keeps the setting's value and says so; the run goes on. Names ignore case,
// values do not: "96X54" is no size.
TEST_P(RunnerSettingsEndToEnd, UnreadableValuesAreWarnedAboutAndTheRunGoesOn)
{
    const std::vector<std::string> experience = {"TestType", "ExperienceMedium", "FilePath", package()};
    runCases({{"on the command line",
               {"TestType", "ExperienceMedium", "FilePath", package(), "resolution", "banana"},
               0,
               {"[WARNING] Invalid value for ConfigVariable resolution: banana (keeping 96x54)"}},
              {"upper-case X", {"TestType", "ExperienceMedium", "FilePath", package(), "Resolution", "64X36"}, 0,
               {"[WARNING] Invalid value for ConfigVariable Resolution: 64X36 (keeping 96x54)"}}});
    // The "config" file is read before the command line, whose "Resolution 96x54" then stands.
    runCases({{"in the config file", experience, 0,
               {"[WARNING] Invalid value for ConfigVariable Resolution: banana (keeping 1280x720)"}}},
             "Resolution banana\n");
}

INSTANTIATE_TEST_SUITE_P(BothRunners, RunnerSettingsEndToEnd,
                         testing::Values(&testsupport::kVulkanRunner, &testsupport::kOpenGLRunner),
                         [](const testing::TestParamInfo<const testsupport::RunnerProgram*>& runner)
                         { return std::string(runner.param == &testsupport::kVulkanRunner ? "Vulkan" : "OpenGL"); });

} // namespace

/*
 * Starts the Vulkan runner binary as a child process and checks its exit code and logged output.
 * The first test runs it under the validation layer and expects a clean start and shutdown with no
 * validation messages. The second points it at a driver manifest that does not exist and expects
 * the failing start-up step to be named. The child's output goes to a file in the validation
 * folder, which is read back after the child exits.
 */
#include "VulkanValidation.h"
#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h" // readTextFile

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct RunResult
{
    int exitCode = -1;
    std::string output;
};

// Runs the Vulkan runner with extra environment entries, its output kept in a file.
RunResult runRunner(const std::vector<std::string>& extraEnvironment)
{
    // If the binaries folder is not set, the result keeps exit code -1 and empty output, so both
    // tests fail rather than skip.
    const char* binaries = std::getenv("CORVANE_BIN_DIR");
    if (!binaries)
        return {};
    const std::string outputPath = vktest::validationDir() + "/runner-output.txt";
    RunResult result;
    result.exitCode =
        testsupport::runChild({std::string(binaries) + "/CorvaneGPU_vk", "TestType", "ExperienceMedium",
                               "Resolution", "64x48", "FilePath", std::string(binaries) + "/testscene.vzp"},
                              outputPath, extraEnvironment);
    result.output = readTextFile(outputPath);
    return result;
}

TEST(VulkanRunnerStart, StartsAndShutsDownUnderValidation)
{
    vktest::enableValidation(); // the child inherits the layer and its settings
    RunResult run = runRunner({});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("depth_format missing, selecting "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[DEBUG] Shutting down."), std::string::npos) << run.output;
    std::string messages = vktest::takeValidationMessages();
    EXPECT_TRUE(messages.empty()) << messages;
}

TEST(VulkanRunnerStart, AStartWithoutAVulkanDriverEndsWithAnErrorNamingTheStep)
{
    // Pointing the loader's driver list at a missing file leaves it with no driver, so start-up
    // fails at its first Vulkan step.
    RunResult run = runRunner({"VK_ICD_FILENAMES=/nonexistent/corvane_icd.json"});
    EXPECT_EQ(run.exitCode, 255) << run.output;
    EXPECT_NE(run.output.find("[ERROR] Vulkan start-up failed: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[ERROR] Application initialization failure.\n"), std::string::npos)
        << run.output;
}

} // namespace

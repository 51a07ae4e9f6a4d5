#include "VulkanValidation.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

struct RunResult
{
    int exitCode = -1;
    std::string output;
};

// Runs the Vulkan runner with extra environment entries, its standard output kept in a file.
RunResult runRunner(const std::vector<std::string>& extraEnvironment)
{
    const char* binaries = std::getenv("CORVANE_BIN_DIR");
    if (!binaries)
        return {};
    std::string program = std::string(binaries) + "/CorvaneGPU_vk";
    std::string outputPath = vktest::validationDir() + "/runner-output.txt";
    std::vector<std::string> args = {program,
                                     "TestType",
                                     "ExperienceMedium",
                                     "Resolution",
                                     "64x48",
                                     "FilePath",
                                     std::string(binaries) + "/vulkan.vzp"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    RunResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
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
    RunResult run = runRunner({"VK_ICD_FILENAMES=/nonexistent/corvane_icd.json"});
    EXPECT_EQ(run.exitCode, 255) << run.output;
    EXPECT_NE(run.output.find("[ERROR] Vulkan start-up failed: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[ERROR] Application initialization failure.\n"), std::string::npos)
        << run.output;
}

} // namespace

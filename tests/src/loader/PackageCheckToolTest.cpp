// The package checker prints the sections of a package and tells sound from broken ones by exit code.

#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// posix_spawn receives the test's own environment through this.
extern char** environ;

namespace
{

struct ToolRun
{
    int exitCode = -1;
    std::string output; // standard output and standard error
};

ToolRun runChecker(const std::string& package)
{
    // The tool is looked up in the folder named by CORVANE_BIN_DIR.
    const std::string tool = std::string(std::getenv("CORVANE_BIN_DIR")) + "/packagecheck";
    const std::string log = package + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // fd 1 of the child is opened on the log file and fd 2 is duplicated onto it, so stdout and
    // stderr share one file in the order they were written.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string arg0 = tool, arg1 = package;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        // exitCode stays -1 when spawning fails or the child does not exit normally.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    // The log file is read and then removed, so repeated runs do not pile up files.
    std::remove(log.c_str());
    return run;
}

TEST(PackageCheckTool, PrintsSectionsOfASoundPackage)
{
    const std::string path = std::string(CORVANE_BINARY_DIR) + "/tests/check_sound.vzp";
    ASSERT_TRUE(ts::writePackageFile(testpkg::samplePackage(), path, nullptr));
    const ToolRun run = runChecker(path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("NodeAnimations"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("OK"), std::string::npos) << run.output;
    std::remove(path.c_str());
}

TEST(PackageCheckTool, NamesTheBrokenBlock)
{
    const std::string path = std::string(CORVANE_BINARY_DIR) + "/tests/check_broken.vzp";
    ts::AssetPackage package = testpkg::samplePackage();
    package.nameLinks[0].materialIndex = 9;
    ASSERT_TRUE(ts::writePackageFile(package, path, nullptr));
    const ToolRun run = runChecker(path);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Error: " + path + ": section 9 (NameLinks), block 0"), std::string::npos)
        << run.output;
    // A missing file gives exit code 2, a broken package 1 and a sound one 0.
    EXPECT_EQ(runChecker(path + ".missing").exitCode, 2);
    std::remove(path.c_str());
}

} // namespace

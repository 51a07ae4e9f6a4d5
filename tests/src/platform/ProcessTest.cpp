/*
 * Runs child processes through runProcess and startProcess and checks exit codes, argument
 * passing, working directory, program lookup and how start failures are reported.
 */
#include "platform/Process.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

using platform::runProcess;

TEST(Process, ReturnsTheChildsExitCode)
{
    const struct
    {
        const char* script;
        int expected;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        // A child ended by a signal never reads as success.
        {"kill -9 $$", 128 + 9},
    };
    // A child killed by signal 9 is expected to read as 128 + 9 = 137, so it never reads as
    // success.
    for (const auto& c : cases)
        EXPECT_EQ(runProcess({"/bin/sh", "-c", c.script}), c.expected) << c.script;
}

TEST(Process, PassesArgumentsUntouchedWithoutAShell)
{
    TemporaryFolder folder;
    const std::string out = (folder.path() / "args").string();
    // With -c, `out` becomes $0 and the rest become "$@". printf writes each argument followed by
    // "|", so spaces, $HOME, quotes, ; and && come back verbatim, and the empty last argument
    // gives the final "||".
    const int code = runProcess({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "two words", "$HOME",
                                 "'quoted'", "a;b && c", ""});
    ASSERT_EQ(code, 0);
    EXPECT_EQ(folder.read("args"), "two words|$HOME|'quoted'|a;b && c||");
}

TEST(Process, RunsInTheGivenWorkingDirectoryAndFindsProgramsOnPath)
{
    TemporaryFolder folder;
    // A bare "sh" is found through PATH. pwd is compared with the canonical path because the
    // temporary folder may be reached through a symlink.
    ASSERT_EQ(runProcess({"sh", "-c", "pwd > here"}, folder.path().string()), 0);
    EXPECT_EQ(folder.read("here"), std::filesystem::canonical(folder.path()).string() + "\n");
}

TEST(Process, RelativeProgramPathMeansTheCallersDirectory)
{
    TemporaryFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    // "./sh" is resolved against the caller's directory (/bin), not against the working directory
    // given to the child.
    std::filesystem::current_path("/bin");
    const int code = runProcess({"./sh", "-c", "exit 7"}, folder.path().string());
    std::filesystem::current_path(before);
    EXPECT_EQ(code, 7);
}

TEST(Process, StartFailuresAreReported)
{
    TemporaryFolder folder;
    const struct
    {
        std::vector<std::string> arguments;
        std::string workingDirectory;
    } cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"/nonexistent/program"}, ""},
        {{"no-such-program-on-path-corvane"}, ""},
        {{"/bin/sh", "-c", "exit 0"}, (folder.path() / "missing").string()},
    };
    // Each case fails before a child runs: no arguments, an empty program name, a missing absolute
    // path, a name not on PATH, and a working directory that does not exist. startProcess gives no
    // value and a message, and runProcess gives -1.
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(platform::startProcess(c.arguments, c.workingDirectory, &error).has_value());
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(runProcess(c.arguments, c.workingDirectory), -1);
    }
}

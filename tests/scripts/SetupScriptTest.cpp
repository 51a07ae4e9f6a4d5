// scripts/setup with stand-ins for sudo, dpkg-query (every package missing) and apt-get (as each case
// writes it), first on PATH.

#include "support/ChildProcess.h"
#include "support/ShellScript.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct SetupRun
{
    int exitCode;
    std::string output;      // its standard output and error
    std::string aptGetCalls; // one line of arguments a call
};

// apt-get's stand-in runs updateBody or installBody; both find the output of setup so far in
// $SETUP_OUTPUT and a folder of their own in $FAKE_STATE.
SetupRun runSetup(const std::string& updateBody, const std::string& installBody,
                  const std::vector<std::string>& environment = {})
{
    TemporaryFolder folder;
    const std::filesystem::path tools = folder.path() / "tools";
    std::filesystem::create_directory(tools);
    writeShellScript(tools / "sudo", "exec \"$@\"\n");
    writeShellScript(tools / "dpkg-query", "echo 'unknown ok not-installed'\n");
    writeShellScript(tools / "apt-get", R"(echo "$*" >> "$FAKE_STATE/calls"
case " $* " in
*' update '*) . "$FAKE_STATE/update" ;;
*' install '*) . "$FAKE_STATE/install" ;;
esac
)");
    std::ofstream(folder.path() / "update") << updateBody << "\n";
    std::ofstream(folder.path() / "install") << installBody << "\n";
    std::vector<std::string> fullEnvironment = {
        "PATH=" + tools.string() + ":" + getenv("PATH"), "FAKE_STATE=" + folder.path().string(),
        "SETUP_OUTPUT=" + (folder.path() / "output").string(), "CORVANE_SETUP_RETRY_SECONDS=1"};
    fullEnvironment.insert(fullEnvironment.end(), environment.begin(), environment.end());
    const int exitCode = testsupport::runChild({CORVANE_SOURCE_DIR "/scripts/setup"},
                                               folder.path() / "output", fullEnvironment);
    return {exitCode, folder.read("output"), folder.read("calls")};
}

// The DPkg::Lock::Timeout each call of apt-get was given, in the order of the calls.
std::vector<int> lockTimeouts(const std::string& calls)
{
    const std::string option = "DPkg::Lock::Timeout=";
    std::vector<int> timeouts;
    for (std::size_t at = calls.find(option); at != std::string::npos; at = calls.find(option, at + 1))
        timeouts.push_back(std::atoi(calls.c_str() + at + option.size()));
    return timeouts;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const std::string WaitingLine = "setup: another package manager holds apt's lock; waiting for it";
const std::string ListsLockHeld =
    "echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 42 (apt-get)' >&2; exit 100";

TEST(SetupScript, WhatAptGetWritesReachesTheUserWhetherItSucceedsOrNot)
{
    // An update that could not fetch an index exits 0; the install after it then fails.
    const SetupRun run = runSetup("echo 'W: Failed to fetch http://deb.example/dists/bookworm/InRelease' >&2;"
                                  "echo 'W: Some index files failed to download.' >&2; exit 0",
                                  "echo 'E: Unable to locate package libglfw3-dev' >&2; exit 100");
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "W: Failed to fetch http://deb.example/dists/bookworm/InRelease"))
        << run.output;
    EXPECT_TRUE(contains(run.output, "W: Some index files failed to download.")) << run.output;
    EXPECT_TRUE(contains(run.output, "E: Unable to locate package libglfw3-dev")) << run.output;
    EXPECT_FALSE(contains(run.output, WaitingLine)) << run.output;
}

TEST(SetupScript, ALockNotWaitedForByAptGetIsWaitedForWithinTheTimeLeft)
{
    // The lists' lock is held at the first update only.
    const SetupRun run = runSetup(
        "[ -e \"$FAKE_STATE/tried\" ] && exit 0; touch \"$FAKE_STATE/tried\"; " + ListsLockHeld, "exit 0");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, WaitingLine + " (at most ")) << run.output;
    EXPECT_TRUE(contains(run.output, "E: Could not get lock /var/lib/apt/lists/lock")) << run.output;
    const std::vector<int> timeouts = lockTimeouts(run.aptGetCalls);
    ASSERT_EQ(timeouts.size(), 3u) << run.aptGetCalls;
    EXPECT_LE(timeouts[0], 600);
    EXPECT_LT(timeouts[2], 600) << "the install gets what the waiting left";
}

TEST(SetupScript, SaysItWaitsWhileAptGetWaitsForALock)
{
    // apt-get waits for the dpkg lock itself: it ends well only once setup has said so meanwhile.
    const SetupRun run = runSetup(
        "exit 0",
        "echo 'Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend.'; "
        "for i in $(seq 300); do grep -q 'waiting for it' \"$SETUP_OUTPUT\" && exit 0; sleep 0.1; done; "
        "echo 'E: nothing was said while waiting' >&2; exit 100");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, WaitingLine + " (at most ")) << run.output;
}

TEST(SetupScript, GivesUpWhenTheLockIsStillHeldAtTheEndOfItsWait)
{
    const SetupRun run = runSetup(ListsLockHeld, "exit 0", {"CORVANE_SETUP_LOCK_WAIT=4"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, WaitingLine)) << run.output;
    EXPECT_TRUE(contains(run.output, "E: Could not get lock /var/lib/apt/lists/lock")) << run.output;
    EXPECT_FALSE(contains(run.aptGetCalls, " install ")) << run.aptGetCalls;
    for (const int timeout : lockTimeouts(run.aptGetCalls))
        EXPECT_LE(timeout, 4) << run.aptGetCalls;
}

} // namespace

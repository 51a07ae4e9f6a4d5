/*
 * Replaces xdg-open with a script that records its arguments. The tests then check that openUrl
 * passes web addresses to it as a single untouched argument and refuses every other kind of input.
 */
#include "platform/Url.h"

#include "support/ShellScript.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <thread>

namespace
{

// Puts a stand-in "xdg-open" first on PATH that records its arguments.
class FakeOpener : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The script writes to a temporary name and then renames it, so waitForOpened never reads
        // a half-written file.
        const std::filesystem::path script = folder.path() / "xdg-open";
        writeShellScript(script, "printf '%s|' \"$@\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                                 "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        // The folder goes first on PATH so this xdg-open is found before any real one; TearDown
        // restores the saved value.
        setenv("PATH", (folder.path().string() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    std::string waitForOpened()
    {
        // Polls for up to 500 × 10 ms (five seconds), since the opener may run after openUrl
        // returns.
        for (int i = 0; i < 500 && !std::filesystem::exists(folder.path() / "opened"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return folder.read("opened");
    }

    TemporaryFolder folder;
    std::string savedPath;
};

} // namespace

TEST_F(FakeOpener, OpensWebAddressesAsOneArgument)
{
    // Shell characters such as &, $ and () must reach the opener unchanged as one argument.
    ASSERT_TRUE(platform::openUrl("https://example.org/results?id=1&x=$(id)"));
    EXPECT_EQ(waitForOpened(), "https://example.org/results?id=1&x=$(id)|");
}

TEST_F(FakeOpener, RefusesAnythingButWebAddresses)
{
    // Empty input, other schemes, option-like and plain paths, and addresses with a newline or
    // space are all refused.
    for (const char* url : {"", "file:///etc/passwd", "--help", "javascript:alert(1)", "/usr/bin/xterm",
                            "ftp://example.org", "https://example.org/\nsecond", "http://a b"})
        EXPECT_FALSE(platform::openUrl(url)) << url;
    // The scheme is matched regardless of case, and the address is passed on as written.
    EXPECT_TRUE(platform::openUrl("HTTP://example.org"));
    EXPECT_EQ(waitForOpened(), "HTTP://example.org|");
}

#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The suite's own leak-check settings (scripts/test), whatever the environment of this run.
std::vector<std::string> leakCheckEnvironment()
{
    return {"ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=86",
            "LSAN_OPTIONS=suppressions=" CORVANE_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
}

struct Outcome
{
    int exitCode;
    std::string output;
};

Outcome runUser(const char* program)
{
    TemporaryFolder folder;
    const int exitCode = testsupport::runChild({program, LEAKY_LIBRARY}, folder.path() / "output",
                                               leakCheckEnvironment());
    return {exitCode, folder.read("output")};
}

TEST(LeakCheck, ABlockKeptByAnUnloadedLibrarysGlobalIsReportedOnlyWhereLibrariesAreUnloaded)
{
    if (!CORVANE_SANITIZED_BUILD)
        GTEST_SKIP() << "no leak check without the sanitizers";

    // Unloaded before exit, the library's global is gone and its block reads as a leak that no
    // suppression can name: the false report none of our programs may make.
    const Outcome plain = runUser(LEAKY_LIBRARY_USER_PLAIN);
    EXPECT_EQ(plain.exitCode, 86) << plain.output;
    EXPECT_NE(plain.output.find("Direct leak of 128 byte(s)"), std::string::npos) << plain.output;

    // Built as all our programs are, the library stays mapped and its global holds the block.
    const Outcome kept = runUser(LEAKY_LIBRARY_USER_KEPT);
    EXPECT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_EQ(kept.output.find("LeakSanitizer"), std::string::npos) << kept.output;
}

} // namespace

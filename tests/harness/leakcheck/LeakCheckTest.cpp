#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// The suite's own leak-check settings (scripts/test), whatever the environment of this run, and more.
std::vector<std::string> leakCheckEnvironment(const std::string& moreAsanOptions = "")
{
    return {"ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=86" + moreAsanOptions,
            "LSAN_OPTIONS=suppressions=" CORVANE_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
}

struct Outcome
{
    int exitCode;
    std::string output;
};

Outcome run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    TemporaryFolder folder;
    const int exitCode = testsupport::runChild(arguments, folder.path() / "output", environment);
    return {exitCode, folder.read("output")};
}

class LeakCheck : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!CORVANE_SANITIZED_BUILD)
            GTEST_SKIP() << "no leak check without the sanitizers";
    }
};

TEST_F(LeakCheck, ABlockKeptByAnUnloadedLibrarysGlobalIsReportedOnlyWhereLibrariesAreUnloaded)
{
    // Unloaded before exit, the library's global is gone and its block reads as a leak that no
    // suppression can name: the false report none of our programs may make.
    const Outcome plain = run({LEAKY_LIBRARY_USER_PLAIN, LEAKY_LIBRARY}, leakCheckEnvironment());
    EXPECT_EQ(plain.exitCode, 86) << plain.output;
    EXPECT_NE(plain.output.find("Direct leak of 128 byte(s)"), std::string::npos) << plain.output;

    // Built as all our programs are, the library stays mapped and its global holds the block.
    const Outcome ours = run({LEAKY_LIBRARY_USER_OURS, LEAKY_LIBRARY}, leakCheckEnvironment());
    EXPECT_EQ(ours.exitCode, 0) << ours.output;
    EXPECT_EQ(ours.output.find("LeakSanitizer"), std::string::npos) << ours.output;
}

// A dynamic TLS block 16 bytes past a page boundary, as libLLVM's block of the OpenGL driver lands by
// chance: the quarantine is off only so that the program can place it there.
constexpr const char* QuarantineOff = ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
const std::vector<std::string> placedBlockEnvironment = leakCheckEnvironment(QuarantineOff);

TEST_F(LeakCheck, ADynamicTlsBlockOnAPageBoundaryEndsTheCheckInAFatalErrorOnlyWithoutOurSettings)
{
    const Outcome plain = run({THREAD_LOCAL_BLOCK_USER_PLAIN, THREAD_LOCAL_LIBRARY}, placedBlockEnvironment);
    EXPECT_NE(plain.exitCode, 0) << plain.output;
    EXPECT_NE(plain.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos)
        << plain.output;

    // Our programs keep no record of the block; it is still looked into, so what it holds is no leak.
    const Outcome ours = run({THREAD_LOCAL_BLOCK_USER_OURS, THREAD_LOCAL_LIBRARY}, placedBlockEnvironment);
    EXPECT_EQ(ours.exitCode, 0) << ours.output;
    EXPECT_EQ(ours.output.find("LeakSanitizer"), std::string::npos) << ours.output;

    // Asked for the record again, our programs fail as the plain one does: the setting is what mends it.
    const Outcome recorded =
        run({THREAD_LOCAL_BLOCK_USER_OURS, THREAD_LOCAL_LIBRARY},
            leakCheckEnvironment(std::string(QuarantineOff) + ":intercept_tls_get_addr=1"));
    EXPECT_NE(recorded.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos)
        << recorded.output;
}

TEST_F(LeakCheck, OurSettingsStillReportABlockHeldNowhereBesideOneHeldInThreadLocals)
{
    const Outcome ours =
        run({THREAD_LOCAL_BLOCK_USER_OURS, THREAD_LOCAL_LIBRARY, "drop"}, placedBlockEnvironment);
    EXPECT_EQ(ours.exitCode, 86) << ours.output;
    EXPECT_NE(ours.output.find("Direct leak of 64 byte(s)"), std::string::npos) << ours.output;
    // The block of 48 bytes the library's thread-local variables hold.
    EXPECT_EQ(ours.output.find("of 48 byte(s)"), std::string::npos) << ours.output;
}

} // namespace

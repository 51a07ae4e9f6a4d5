#include "app/ResultFile.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;

// The loop counter is process-wide, so its whole sequence is one test.
TEST(ReportPath, PlaceholdersAreExpandedOncePerPath)
{
    const std::regex timestamp(R"(\d{4}-\d{2}-\d{2}-\d{2}_\d{2}_\d{2})");
    EXPECT_TRUE(std::regex_match(formatTimestamp(), timestamp));

    std::string plain = "results/run.json";
    expandReportPath(plain);
    EXPECT_EQ(plain, "results/run.json");

    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
    {
        std::string path = "results/loop_${LOOP_COUNT}.json";
        expandReportPath(path);
        paths.push_back(path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"results/loop_0.json", "results/loop_1.json",
                                               "results/loop_2.json"}));

    std::string both = "r/${TIMESTAMP}_${LOOP_COUNT}_${LOOP_COUNT}_${TIMESTAMP}.json";
    expandReportPath(both);
    const std::regex expected(
        R"(r/\d{4}-\d{2}-\d{2}-\d{2}_\d{2}_\d{2}_3_\$\{LOOP_COUNT\}_\$\{TIMESTAMP\}\.json)");
    EXPECT_TRUE(std::regex_match(both, expected)) << both;
}

TEST(ResultFile, WritesTheWholeTextAndReplacesAnEarlierFile)
{
    TemporaryFolder folder;
    const fs::path file = folder.path() / "result.json";
    const int written = resultFilesWritten();
    ASSERT_TRUE(writeResultFile(file.string(), "{\"score\": 1}"));
    ASSERT_TRUE(writeResultFile(file.string(), "{\"score\": 2}"));
    EXPECT_EQ(folder.read("result.json"), "{\"score\": 2}");
    EXPECT_EQ(resultFilesWritten(), written + 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A file the run did not write (an earlier run's, another runner's, a folder) is never replaced: the
// result takes the next free name, a Warning names it, and later writes of that path replace the
// run's own file again.
TEST(ResultFile, AFileTheRunDidNotWriteIsKeptAndTheResultTakesTheNextFreeName)
{
    TemporaryFolder folder;
    std::ofstream(folder.path() / "earlier.json") << "earlier run";
    const std::string path = (folder.path() / "earlier.json").string();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(writeResultFile(path, "{\"loop\": 1}"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[WARNING] The result file " + path +
                       " exists already and is kept; this result is written to " +
                       (folder.path() / "earlier-2.json").string()),
              std::string::npos)
        << log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(writeResultFile(path, "{\"loop\": 2}"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(folder.read("earlier.json"), "earlier run");
    EXPECT_EQ(folder.read("earlier-2.json"), "{\"loop\": 2}");

    fs::create_directories(folder.path() / "taken.json" / "inside");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(writeResultFile((folder.path() / "taken.json").string(), "{}"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(folder.path() / "taken.json" / "inside"));
    EXPECT_EQ(folder.read("taken-2.json"), "{}");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4);
}

TEST(ResultFile, FailureLeavesNothingBehindAndIsCounted)
{
    TemporaryFolder folder;
    const int failures = resultFileFailures();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeResultFile((folder.path() / "missing" / "result.json").string(), "{}"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[ERROR] Could not write the result file "), std::string::npos) << log;
    EXPECT_NE(log.find("missing/result.json"), std::string::npos) << log;

    // A name longer than a file name may be: the temporary file was written, the rename is refused and
    // the temporary file is removed again.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeResultFile((folder.path() / (std::string(300, 'n') + ".json")).string(), "{}"));
    const std::string tooLong = testing::internal::GetCapturedStdout();
    EXPECT_NE(tooLong.find(": rename: File name too long"), std::string::npos) << tooLong;
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_EQ(resultFileFailures(), failures + 2);

    // An empty path is no failure: it means no file was asked for.
    EXPECT_FALSE(writeResultFile("", "{}"));
    EXPECT_EQ(resultFileFailures(), failures + 2);
}

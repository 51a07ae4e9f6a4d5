#include "app/ResultFile.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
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

TEST(ResultFile, FailureLeavesNothingBehindAndIsCounted)
{
    TemporaryFolder folder;
    const int failures = resultFileFailures();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeResultFile((folder.path() / "missing" / "result.json").string(), "{}"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[ERROR] Could not write the result file "), std::string::npos) << log;
    EXPECT_NE(log.find("missing/result.json"), std::string::npos) << log;

    // A folder in place of the file: the rename fails and the temporary file is removed again.
    fs::create_directories(folder.path() / "taken.json" / "inside");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeResultFile((folder.path() / "taken.json").string(), "{}"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(resultFileFailures(), failures + 2);

    // An empty path is no failure: it means no file was asked for.
    EXPECT_FALSE(writeResultFile("", "{}"));
    EXPECT_EQ(resultFileFailures(), failures + 2);
}

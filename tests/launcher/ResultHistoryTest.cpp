#include "launcher/FileTimes.h"
#include "launcher/LauncherModel.h"

#include "support/WorkingFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace CorvaneLauncher
{
namespace
{

// A result file in "results/" with the given score and modification time.
void writeResult(const std::string& name, int score, int64_t seconds, int64_t nanoseconds)
{
    const std::string path = "results/" + name;
    std::ofstream(path, std::ios::trunc) << R"({"result": {"score": )" << score << "}}";
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> historyPaths(LauncherModel& model)
{
    std::vector<std::string> paths;
    for (const auto& [key, entry] : model.getHistory())
        paths.push_back(key.path + "=" + entry.score);
    return paths;
}

class ResultHistory : public testing::Test
{
  protected:
    void SetUp() override { fs::create_directory("results"); }

    WorkingFolder working;
    LauncherModel model;
};

TEST_F(ResultHistory, OrderedByFileTimeWithEqualTimesKeptApart)
{
    writeResult("a-newest.json", 1, 2000, 5);
    writeResult("b-oldest.json", 2, 1000, 0);
    writeResult("c-same-second.json", 3, 2000, 4);
    writeResult("d-twin.json", 4, 2000, 4);
    writeResult("e.json.bak", 5, 1500, 0); // the extension is found anywhere in the name
    writeResult("notes.txt", 6, 3000, 0);
    fs::create_directory("results/folder.json");

    model.loadHistory();
    EXPECT_EQ(historyPaths(model),
              (std::vector<std::string>{"results/b-oldest.json=2", "results/e.json.bak=5",
                                        "results/c-same-second.json=3", "results/d-twin.json=4",
                                        "results/a-newest.json=1"}));
    EXPECT_EQ(model.getNewestHistoryPath(), "results/a-newest.json");
    EXPECT_FALSE(model.newResult);
    ASSERT_NE(model.findResult("results/d-twin.json"), nullptr);
    EXPECT_EQ(model.findResult("results/d-twin.json")->fileName, "d-twin.json");
    EXPECT_EQ(model.findResult("results/gone.json"), nullptr);
    EXPECT_EQ(newestFileWithExtension("results", ".json"), "a-newest.json");
    EXPECT_EQ(newestFileWithExtension("missing", ".json"), "");

    // Files that vanish later do not disturb the history's order or lookups.
    fs::remove("results/c-same-second.json");
    model.loadHistory();
    EXPECT_EQ(model.getHistory().size(), 5u);
    EXPECT_NE(model.findResult("results/c-same-second.json"), nullptr);
}

TEST_F(ResultHistory, AResultWrittenAfterTheNewestIsFoundEvenInTheSameSecond)
{
    std::vector<std::string> messages;
    model.setPopUpHandler([&](const std::string& message) { messages.push_back(message); });
    EXPECT_EQ(model.getNewestHistoryPath(), "");
    EXPECT_EQ(model.findNewestResult(), ""); // nothing at all yet
    EXPECT_FALSE(model.loadNewResult(""));
    EXPECT_EQ(messages, std::vector<std::string>{"Benchmark failed for an unknown reason!"});

    writeResult("first.json", 10, 5000, 100);
    model.loadHistory();
    EXPECT_EQ(model.findNewestResult(), ""); // no run since
    EXPECT_EQ(model.latestResultPath, "results/first.json");

    writeResult("second.json", 20, 5000, 200);
    const std::string found = model.findNewestResult();
    EXPECT_EQ(found, "second.json");
    EXPECT_TRUE(model.loadNewResult(found));
    EXPECT_TRUE(model.newResult);
    EXPECT_EQ(model.getNewestHistoryPath(), "results/second.json");
    EXPECT_EQ(model.getHistory().rbegin()->second.score, "20");

    // A run that rewrites the newest file under the same name (same second, same settings).
    model.newResult = false;
    writeResult("second.json", 30, 5000, 300);
    EXPECT_EQ(model.findNewestResult(), "second.json");
    EXPECT_TRUE(model.loadNewResult("second.json"));
    EXPECT_EQ(historyPaths(model), (std::vector<std::string>{"results/first.json=10", "results/second.json=30"}));

    // An older file appearing is not a new result.
    writeResult("old.json", 40, 4000, 0);
    EXPECT_EQ(model.findNewestResult(), "");
    model.addResult("never-written.json", {});
    EXPECT_EQ(model.getHistory().size(), 2u);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ResultHistory, DeletingARowDeletesExactlyItsFile)
{
    writeResult("twin-a.json", 1, 7000, 0);
    writeResult("twin-b.json", 2, 7000, 0);
    writeResult("other.json", 3, 8000, 0);
    fs::create_directory("results/folder.json");
    std::ofstream("outside.json") << "{}";
    model.loadHistory();

    model.removeResult("twin-a.json");
    EXPECT_EQ(historyPaths(model), (std::vector<std::string>{"results/twin-b.json=2", "results/other.json=3"}));
    EXPECT_FALSE(fs::exists("results/twin-a.json"));
    EXPECT_TRUE(fs::exists("results/twin-b.json"));

    for (const char* name : {"../outside.json", "folder.json", "gone.json", "", ".."})
    {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        model.removeResult(name);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "LOG ERROR MESSAGE: Failed to remove file.\n");
    }
    EXPECT_TRUE(fs::exists("outside.json"));
    EXPECT_TRUE(fs::is_directory("results/folder.json"));
    EXPECT_EQ(model.getHistory().size(), 2u);
}

// A runner ended while it writes leaves its temporary file (".corvane-<pid>-<n>.part", as
// platform::writeFileAtomically names it), a hidden name without ".json": neither the
// newest result after that run nor a history row.
TEST_F(ResultHistory, ARunnersLeftoverTemporaryFileIsNoResult)
{
    writeResult("lowend_2026-12-13-10_00_00.json", 1, 1000, 0);
    model.loadHistory();
    writeResult(".corvane-4242-0.part", 2, 2000, 0);
    EXPECT_EQ(model.findNewestResult(), "");
    model.loadHistory();
    EXPECT_EQ(historyPaths(model), std::vector<std::string>{"results/lowend_2026-12-13-10_00_00.json=1"});
}

// An empty file reads without a name; its history entry still carries the file's, by which its row's
// delete button removes it (found at start-up or after a run alike).
TEST_F(ResultHistory, EmptyFilesKeepTheirNameAndTheirRowsDeleteThem)
{
    std::ofstream("results/at-start.json");
    model.loadHistory();
    std::ofstream("results/after-run.json");
    EXPECT_TRUE(model.loadNewResult("after-run.json"));
    ASSERT_EQ(model.getHistory().size(), 2u);

    testing::internal::CaptureStderr();
    for (const char* name : {"at-start.json", "after-run.json"})
    {
        SCOPED_TRACE(name);
        const ResultEntry* entry = model.findResult(std::string("results/") + name);
        ASSERT_NE(entry, nullptr);
        const std::string rowName = entry->fileName; // the row keeps a copy
        EXPECT_EQ(rowName, name);
        model.removeResult(rowName);
        EXPECT_FALSE(fs::exists(std::string("results/") + name));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(model.getHistory().empty());
}

} // namespace
} // namespace CorvaneLauncher

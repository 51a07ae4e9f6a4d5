/*
 * Checks readResultFile against each kind of result file: a full runner file, partial and mistyped
 * ones, malformed and empty text, values no run produces, a missing file and one the reader may
 * not open. Each case is written over the same result.json in a temporary folder, read, and the
 * ResultEntry compared field by field with an Expected. Damaged or malformed content reads as a
 * default Expected, which still names the file, while empty, missing and unreadable files read
 * with no name at all. ReadingWithoutPrivileges changes the filesystem uid so the permission case
 * also holds when the suite runs as root.
 */
#include "launcher/ResultFileReader.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/fsuid.h>

namespace fs = std::filesystem;

namespace CorvaneLauncher
{
namespace
{

// A result file as the runner writes it (keys in byte order), with a failed upload ("id" -1).
const char* fullResult = R"json({
 "configuration": {"computeWorkGroupSize": "64, 1 , 1", "contentQuality": "highend", "filePath": "x.vzp",
   "fullscreen": "false", "reportPath": "results/r.json", "resolution": "1920x1080", "testType": "Custom",
   "textureCompression": "etc2", "useVulkanSecondaryCommandBuffers": "True", "verticalSync": "false",
   "windowResolution": "1920x1080"},
 "frames": {"count": 3, "frameTimes": [16000000, 17000000, 3000000000]},
 "hardware": {"cpu": {"modules": [{"name": "Ryzen 7"}, {"name": "second"}]},
   "gpu": {"modules": [{"driver": "radeon", "processorClock": "2100 MHz"}]},
   "memory": {"timing": "16-18-18-36", "total": "32768 MBytes", "type": "DDR4 SDRAM"},
   "os": {"type": "Debian GNU/Linux 12"}},
 "result": {"averageFPS": 59.97, "id": -1, "maxFPS": 62.5, "minFPS": 0.33, "score": 5997,
   "testDate": "Sat Dec 12 16:44:24 2026\n", "url": ""},
 "software": {"api": "Vulkan 1.0", "build": "b", "name": "Corvane GPU", "sub": "", "version": "1.0"},
 "usedDeviceName": "llvmpipe (LLVM 15.0.6, 256 bits)"
})json";

// All fields start empty except fileName; a default Expected is therefore what a damaged file
// reads as.
struct Expected
{
    std::string resolution, contentQuality; // blank where the file holds none, not the custom test's
    std::string testDate, averageFPS, minFPS, maxFPS, score, url, cpuName, gpuName, memory, os, api;
    std::vector<int64_t> frameTimes;
    // Matches the name every case is written under below.
    std::string testType, textureCompression, fileName = "result.json";
};

// Files are opened as an ordinary user for the life of the object, also by root (on this thread only).
class ReadingWithoutPrivileges
{
  public:
    // setfsuid returns the previous filesystem uid, kept for the destructor; the change covers
    // only the calling thread, so the read must happen on it.
    ReadingWithoutPrivileges() : previous(static_cast<uid_t>(setfsuid(65534))) {}
    ~ReadingWithoutPrivileges() { setfsuid(previous); }
    ReadingWithoutPrivileges(const ReadingWithoutPrivileges&) = delete;
    ReadingWithoutPrivileges& operator=(const ReadingWithoutPrivileges&) = delete;

  private:
    uid_t previous;
};

// One expectation per field, so a failure names the field; the case name comes from the caller's
// SCOPED_TRACE.
void expectEntry(const ResultEntry& entry, const Expected& expected)
{
    EXPECT_EQ(entry.settings.resolution, expected.resolution);
    EXPECT_EQ(entry.settings.contentQuality, expected.contentQuality);
    EXPECT_EQ(entry.testDate, expected.testDate);
    EXPECT_EQ(entry.averageFPS, expected.averageFPS);
    EXPECT_EQ(entry.minFPS, expected.minFPS);
    EXPECT_EQ(entry.maxFPS, expected.maxFPS);
    EXPECT_EQ(entry.score, expected.score);
    EXPECT_EQ(entry.url, expected.url);
    EXPECT_EQ(entry.cpuName, expected.cpuName);
    EXPECT_EQ(entry.gpuName, expected.gpuName);
    EXPECT_EQ(entry.memory, expected.memory);
    EXPECT_EQ(entry.os, expected.os);
    EXPECT_EQ(entry.api, expected.api);
    EXPECT_EQ(entry.frameTimes, expected.frameTimes);
    EXPECT_EQ(entry.testType, expected.testType);
    EXPECT_EQ(entry.textureCompression, expected.textureCompression);
    EXPECT_EQ(entry.fileName, expected.fileName);
}

Expected fullExpected()
{
    Expected e;
    e.resolution = "1920x1080";
    // "highend" in the file is shown as "High".
    e.contentQuality = "High";
    e.testDate = "Sat Dec 12 16:44:24 2026\n";
    // Rates are cut to whole numbers, not rounded: 59.97 reads as "59", 0.33 as "0", 62.5 as "62".
    e.averageFPS = "59";
    e.minFPS = "0";
    e.maxFPS = "62";
    e.score = "5997";
    e.cpuName = "Ryzen 7";
    // Taken from usedDeviceName, which wins over the adapter's "radeon 2100 MHz".
    e.gpuName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    // Total, type and timing joined with single spaces.
    e.memory = "32768 MBytes DDR4 SDRAM 16-18-18-36";
    e.os = "Debian GNU/Linux 12";
    e.api = "Vulkan 1.0";
    // 3000000000 does not fit in 32 bits, so a reader keeping frame times in int would fail here.
    e.frameTimes = {16000000, 17000000, 3000000000}; // the last one above 2^31
    e.testType = "Custom";
    e.textureCompression = "etc2";
    return e;
}

TEST(ResultFileReader, ReadsEveryKindOfResultFile)
{
    struct Case
    {
        const char* name;
        std::string content;
        Expected expected;
    };
    std::vector<Case> cases;
    cases.push_back({"full, upload failed: shown as not uploaded", fullResult, fullExpected()});
    {
        // The runner's own file when a loop had no frames: an empty "result".
        Expected e;
        e.cpuName = "c";
        e.contentQuality = "Medium";
        // An empty usedDeviceName still wins: the adapter's "d 1" is not used.
        e.gpuName = "";
        e.api = "Vulkan 1.0";
        e.textureCompression = "bc7";
        e.testType = "Custom";
        // With a frame count of 0 the listed times [1, 2] are not kept, and the empty result
        // leaves date, rates and score blank.
        cases.push_back({"zero frames, lowend shown as Medium, empty device name wins",
                         R"({"configuration": {"contentQuality": "lowend", "testType": "Custom",
                             "textureCompression": "bc7"},
                             "frames": {"count": 0, "frameTimes": [1, 2]},
                             "hardware": {"cpu": {"modules": [{"name": "c"}]},
                                          "gpu": {"modules": [{"driver": "d", "processorClock": "1"}]}},
                             "result": {}, "software": {"api": "Vulkan 1.0"}, "usedDeviceName": ""})",
                         e});
    }
    {
        Expected e;
        // Without usedDeviceName the first adapter's driver and clock are joined; the second
        // adapter is never read.
        e.gpuName = "first 1000 MHz";
        // With no timing the trailing separator stays: "8 GB" + " " + "DDR5" + " " + "" gives "8
        // GB DDR5 ".
        e.memory = "8 GB DDR5 ";
        e.score = "12";
        e.url = "https://results.example/r/7";
        cases.push_back({"missing sections, first adapter, memory without timing",
                         R"({"hardware": {"gpu": {"modules": [{"driver": "first", "processorClock": "1000 MHz"},
                                                               {"driver": "second"}]},
                                          "memory": {"total": "8 GB", "type": "DDR5"}},
                             "result": {"score": 12, "url": "https://results.example/r/7"}})",
                         e});
    }
    {
        Expected e;
        // Any quality other than "highend" reads as "Medium", "High" included.
        e.contentQuality = "Medium";
        cases.push_back({"another quality is Medium", R"({"configuration": {"contentQuality": "High"}})", e});
    }
    {
        Expected e;
        // Truncated JSON, a top-level array and sections of the wrong JSON type all read as
        // defaults, with the file's name kept.
        cases.push_back({"malformed", R"({"result": {"score": 1)", e});
        cases.push_back({"not an object", "[1, 2]", e});
        cases.push_back({"mistyped sections", R"({"frames": "many", "hardware": 3, "result": [], "software": 1})", e});
    }
    {
        Expected e;
        // Unlike malformed text, an empty file yields no name, the same as a missing one.
        e.fileName = "";
        cases.push_back({"empty", "", e});
    }
    {
        // Frame times and scores no run produces: the whole file reads as damaged, like a malformed one.
        const auto replaced = [](std::string content, const std::string& from, const std::string& to) {
            // The text in `from` must occur in the content; find would return npos otherwise and
            // replace would throw.
            content.replace(content.find(from), from.size(), to);
            return content;
        };
        const auto damaged = [&](const std::string& from, const std::string& to) {
            return replaced(fullResult, from, to);
        };
        const std::string frames = "[16000000, 17000000, 3000000000]", score = "\"score\": 5997";
        const std::pair<const char*, std::string> damagedFiles[] = {
            {"negative frame time", damaged(frames, "[16000000, -1, 3000000000]")},
            {"frame time above an hour", damaged(frames, "[16000000, 3600000000001]")},
            {"frame times at the limits of 64 bits",
             damaged(frames, "[9223372036854775807, -9223372036854775808]")},
            {"frame time beyond 64 bits", damaged(frames, "[18446744073709551615]")},
            {"frame time of 1e300", damaged(frames, "[16000000, 1e300]")},
            {"score of 1e300", damaged(score, "\"score\": 1e300")},
            {"negative score", damaged(score, "\"score\": -1")},
            {"score above 32 bits", damaged(score, "\"score\": 2147483648")},
            {"fractional score", damaged(score, "\"score\": 59.5")},
            {"score as text", damaged(score, "\"score\": \"5997\"")},
        };
        for (const auto& [name, content] : damagedFiles)
            cases.push_back({name, content, Expected()});

        Expected longest = fullExpected();
        // 3'600'000'000'000 ns is exactly one hour, the largest accepted frame time, one more than
        // it is refused above; 2147483647 is the largest 32-bit score, one more is refused.
        longest.frameTimes = {0, 3'600'000'000'000};
        longest.score = "2147483647";
        cases.push_back({"the limits a run can reach: frame times of 0 and an hour, the largest score",
                         replaced(damaged(frames, "[0, 3600000000000]"), score, "\"score\": 2147483647"),
                         longest});
    }

    TemporaryFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / "result.json").string();
        // The file is truncated before each case, so no earlier case's longer content survives.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        expectEntry(readResultFile(path), c.expected);
    }
    Expected missing;
    missing.fileName = "";
    // A path that does not exist reads like an empty file, with no name.
    expectEntry(readResultFile((folder.path() / "missing.json").string()), missing);

    // A whole result the reader may not open reads as nothing, not as the defaults of a custom test.
    const std::string unreadable = (folder.path() / "unreadable.json").string();
    std::ofstream(unreadable, std::ios::binary) << fullResult;
    // With every permission bit cleared only a privileged reader could open the file, hence the
    // uid switch on the next lines.
    fs::permissions(unreadable, fs::perms::none);
    ReadingWithoutPrivileges reading; // root reads every file otherwise
    expectEntry(readResultFile(unreadable), missing);
}

} // namespace
} // namespace CorvaneLauncher

// Damaged copies of the test scene package, each started as a user starts a runner (a Custom run of
// one loop): each copy ends as the table pins it, the start ended with exit code 255 and an Error
// line naming the damaged part, or the run gone cleanly to its end with its result. None may crash the
// runner or its device (lavapipe, llvmpipe) or hang it.
//
// The table is fixed: kSeed drives which bits are flipped; each part of the package below gets the
// copies its row lists (kCopyCount in all), each with kFlipsPerCopy bits flipped in that part. Copies
// that run to their end cost a whole run, so the parts whose damage is mostly drawn (vertices, texels)
// get fewer. The flips fall where the seed and the test package's bytes put them: when the package
// changes (a shader, a mesh), a copy may end otherwise, and its row is looked at again (the test
// prints how each copy ended). Vulkan runs are under the validation layer (a message fails the test),
// OpenGL runs report Mesa's errors (one fails it).

#include "support/ChildProcess.h"
#include "support/RunnerEndToEnd.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr uint64_t kSeed = 20261213;
constexpr int kFlipsPerCopy = 4;
constexpr size_t kCopyCount = 9;
// A run of the test scene takes well under a minute on a busy machine with sanitizers; one that has
// not ended after this is taken as hung.
constexpr std::chrono::seconds kRunDeadline{300};

struct Range
{
    uint64_t begin;
    uint64_t end;
};

uint64_t loadU64(const std::string& bytes, uint64_t at)
{
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

uint32_t loadU32(const std::string& bytes, uint64_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Where the parts that are damaged lie in a sound package: the byte ranges of each part.
struct PackageParts
{
    std::vector<Range> shaderCode;
    std::vector<Range> indexData;
    std::vector<Range> vertexData;
    std::vector<Range> textureData;
    std::vector<Range> sectionSizes; // the low words of the header's sixteen section sizes
};

PackageParts findParts(const std::string& bytes)
{
    PackageParts parts;
    const auto section = [&](uint32_t index) { return Range{loadU64(bytes, 16 * index), 0}; };
    const auto sectionEnd = [&](uint32_t index) { return loadU64(bytes, 16 * index) + loadU64(bytes, 16 * index + 8); };
    for (uint32_t i = 0; i < 16; ++i)
        parts.sectionSizes.push_back({16 * i + 8, 16 * i + 12});
    // Sections 0 and 1: a 36-byte header (mip count at 24, layer count at 28), the level sizes, the levels.
    for (uint32_t s : {0u, 1u})
        for (uint64_t at = section(s).begin; at < sectionEnd(s); at += loadU32(bytes, at))
        {
            const uint64_t layers = s == 1 ? loadU32(bytes, at + 28) : 1;
            const uint64_t entries = loadU32(bytes, at + 24) * layers;
            parts.textureData.push_back({at + 36 + 4 * entries, at + loadU32(bytes, at)});
        }
    // Section 2: a 20-byte header (code size at 12), then the code.
    for (uint64_t at = section(2).begin; at < sectionEnd(2); at += loadU32(bytes, at))
        parts.shaderCode.push_back({at + 20, at + 20 + loadU32(bytes, at + 12)});
    // Section 4: a 36-byte header (vertex words at 4, indices at 8), the vertices, the indices.
    for (uint64_t at = section(4).begin; at < sectionEnd(4); at += loadU32(bytes, at))
    {
        const uint64_t vertices = at + 36 + 4 * uint64_t{loadU32(bytes, at + 4)};
        parts.vertexData.push_back({at + 36, vertices});
        parts.indexData.push_back({vertices, vertices + 4 * uint64_t{loadU32(bytes, at + 8)}});
    }
    return parts;
}

// A copy with `flips` bits flipped at byte positions drawn evenly from the ranges.
std::string damaged(const std::string& sound, const std::vector<Range>& ranges, int flips, std::mt19937_64& random)
{
    uint64_t total = 0;
    for (const Range& range : ranges)
        total += range.end - range.begin;
    std::string copy = sound;
    for (int f = 0; f < flips && total > 0; ++f)
    {
        uint64_t pick = random() % total;
        for (const Range& range : ranges)
        {
            if (pick < range.end - range.begin)
            {
                copy[range.begin + pick] = static_cast<char>(copy[range.begin + pick] ^ (1 << (random() % 8)));
                break;
            }
            pick -= range.end - range.begin;
        }
    }
    return copy;
}

struct DamagedCopy
{
    std::string name;
    fs::path path;
    const char* refusal; // a part of the Error line that refuses the copy; null: it runs to its end
};

constexpr const char* kRuns = nullptr;

// The table's copies, written into the folder.
std::vector<DamagedCopy> writeDamagedCopies(const fs::path& folder)
{
    const std::string sound = readTextFile(testsupport::binaryFile("testscene.vzp"));
    const PackageParts parts = findParts(sound);
    struct Row
    {
        const char* part;
        const std::vector<Range>* ranges;
        std::vector<const char*> ends; // how each copy ends
    };
    const char* const shaders = "section 2 (Shaders), block ";
    const char* const meshes = "section 4 (Meshes), block ";
    const char* const outside = "lie outside the file";
    const Row table[] = {{"shader_code", &parts.shaderCode, {shaders, shaders, shaders}},
                         {"index_data", &parts.indexData, {meshes, meshes}},
                         {"vertex_data", &parts.vertexData, {kRuns}},
                         {"texture_data", &parts.textureData, {kRuns}},
                         {"section_sizes", &parts.sectionSizes, {outside, outside}}};
    std::mt19937_64 random(kSeed);
    std::vector<DamagedCopy> copies;
    for (const auto& [part, ranges, ends] : table)
    {
        EXPECT_FALSE(ranges->empty()) << part;
        for (size_t c = 0; c < ends.size(); ++c)
        {
            DamagedCopy copy{std::string(part) + "_" + std::to_string(c), {}, ends[c]};
            copy.path = folder / (copy.name + ".vzp");
            std::ofstream(copy.path, std::ios::binary) << damaged(sound, *ranges, kFlipsPerCopy, random);
            copies.push_back(std::move(copy));
        }
    }
    return copies;
}

struct Outcome
{
    int exitCode = -1;
    std::string output;
};

// Runs the runner on the copy to its end, or kills it at the deadline (exit code 128 + SIGKILL).
Outcome runOnCopy(const testsupport::RunnerProgram& program, const testsupport::PrivateDisplay& display,
                  const fs::path& folder, const DamagedCopy& copy, std::vector<std::string> environment)
{
    environment.insert(environment.end(), display.environment().begin(), display.environment().end());
    const fs::path log = folder / (copy.name + ".log");
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return {};
    const pid_t pid = testsupport::startChild(
        {testsupport::binaryFile(program.name), "Resolution", "96x54", "TestType", "Custom", "LoopCount", "1",
         "FilePath", copy.path.string(), "ReportPath", (folder / "results" / (copy.name + ".json")).string()},
        environment, file, file);
    close(file);
    if (pid < 0)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
    bool killed = false;
    Outcome outcome;
    outcome.exitCode = testsupport::waitForChild(pid,
                                                 [&]
                                                 {
                                                     if (!killed && std::chrono::steady_clock::now() > deadline)
                                                     {
                                                         kill(pid, SIGKILL);
                                                         killed = true;
                                                     }
                                                 });
    outcome.output = readTextFile(log);
    return outcome;
}

// Refused at the start with the copy's Error line, or run to its end with its result, as the table
// pins it; nothing in between.
void expectPinnedOutcome(const Outcome& run, const DamagedCopy& copy, const fs::path& result)
{
    // The table's outcome in the test's output: how the copy ended, and the Error line that refused it.
    const size_t error = run.output.find("[ERROR] ");
    std::printf("%s: exit code %d%s%s\n", result.stem().c_str(), run.exitCode, error == std::string::npos ? "" : ", ",
                error == std::string::npos ? "" : run.output.substr(error, run.output.find('\n', error) - error).c_str());
    if (copy.refusal)
    {
        ASSERT_EQ(run.exitCode, 255) << "the table has the copy refused\n" << run.output;
        EXPECT_NE(error, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(copy.refusal, error), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("[FATAL ERROR] Failed to load scenario."), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(result));
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << "the table has the copy run to its end\n" << run.output;
    EXPECT_TRUE(fs::exists(result)) << run.output;
    EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[FATAL ERROR]"), std::string::npos) << run.output;
}

class DamagedPackageEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(folder / "results");
        ASSERT_EQ(display.environment().size(), 2u);
        copies = writeDamagedCopies(folder);
        ASSERT_EQ(copies.size(), kCopyCount);
    }

    WorkingFolder working;
    const fs::path& folder = working.path();
    testsupport::PrivateDisplay display;
    std::vector<DamagedCopy> copies;
};

TEST_F(DamagedPackageEndToEnd, VulkanRunnerRefusesOrRunsEachCopy)
{
    vktest::enableValidation(); // the runner inherits the layer and its settings
    vktest::takeValidationMessages();
    for (const DamagedCopy& copy : copies)
    {
        SCOPED_TRACE(copy.name);
        const Outcome run = runOnCopy(testsupport::kVulkanRunner, display, folder, copy, {});
        expectPinnedOutcome(run, copy, folder / "results" / (copy.name + ".json"));
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }
}

TEST_F(DamagedPackageEndToEnd, OpenGLRunnerRefusesOrRunsEachCopy)
{
    for (const DamagedCopy& copy : copies)
    {
        SCOPED_TRACE(copy.name);
        // With MESA_DEBUG set, Mesa writes each OpenGL error the runner makes to its output.
        const Outcome run = runOnCopy(testsupport::kOpenGLRunner, display, folder, copy, {"MESA_DEBUG=1"});
        expectPinnedOutcome(run, copy, folder / "results" / (copy.name + ".json"));
        EXPECT_EQ(run.output.find("Mesa: "), std::string::npos) << run.output;
    }
}

} // namespace

// A paused Vulkan runner keeps its memory: each chain drawing each BC7 benchmark package (lavapipe
// samples BC7 only), paused at a timeline frame, at a small size. lavapipe (Mesa 22.2 to 23.0) compiles
// a new shader object at every bind, never freed, for a shader whose branch or loop exit a uniform-
// block value alone decides; a lit surface doing so grew the runner by megabytes a frame. The runner's
// resident memory is sampled after the picture has settled in for a while and must stay within a
// bound over the following seconds, hundreds of frames at this size. The driver's per-frame
// allocations swing the resident size by tens of megabytes either way from one sample to the next,
// so what is compared is the mean of the readings of the first third of the measured seconds with
// the mean of the last third. A leak of a megabyte a frame lifts it by hundreds; a swing does not.

#include "support/RunnerEndToEnd.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{

using namespace testsupport;
using Clock = std::chrono::steady_clock;

struct Case
{
    const char* name;
    const char* package; // under assets/vzp
    const char* pipeline;
    const char* frame;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Resident memory of the process in kB, from /proc; 0 once it has gone.
uint64_t residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6));
    return 0;
}

// The process's CPU time (user and system, all threads) in clock ticks.
uint64_t cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    uint64_t user = 0, system = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
        {
            system = std::stoull(field);
            break;
        }
    }
    return user + system;
}

class RunnerMemoryGuard : public ::testing::TestWithParam<Case>
{
};

// The rise of the mean allowed over the measured seconds after warm-up: far below what one shader
// compile a frame gave (about a megabyte each), well above the allocators' settling.
constexpr uint64_t kAllowedGrowthKilobytes = 32 * 1024;
constexpr auto kWarmUp = std::chrono::seconds(8);
// On a busy machine the runner gets a small share of the processor: its warm-up lasts until it has
// also had the processor time it takes in those seconds alone (about 5 s for the lightest case), so
// that its pools and caches are as full when the measuring starts.
constexpr uint64_t kWarmUpCpuSeconds = 5;
constexpr auto kWarmUpDeadline = std::chrono::seconds(120);
constexpr auto kMeasured = std::chrono::seconds(15);

TEST_P(RunnerMemoryGuard, ResidentMemoryStaysFlatWhilePaused)
{
    const Case& c = GetParam();
    PrivateDisplay display;
    ASSERT_FALSE(display.environment().empty()) << "no Xvfb";
    TemporaryFolder folder;
    const std::filesystem::path log = folder.path() / "runner.log";
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    const std::string packages = std::string(std::getenv("CORVANE_BIN_DIR")) + "/assets/vzp/";
    // Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB, which reads as
    // growth: the runner here keeps none (entries before the inherited ones win).
    std::vector<std::string> environment = display.environment();
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":quarantine_size_mb=0");
    const pid_t pid =
        startChild({binaryFile(kVulkanRunner.name), "Resolution", "96x54", "FilePath", packages + c.package,
                    "RenderPipeline", c.pipeline, "InitialFrame", c.frame, "Paused", "true"},
                   environment, output, output);
    close(output);
    ASSERT_GT(pid, 0);

    // Warm-up: the first lit picture, then a few seconds for the pools and caches to fill.
    PictureWait wait;
    wait.shows = [](const Screenshot& shot) { return litShare(shot) > 0.5; };
    wait.running = [pid] { return residentKilobytes(pid) > 0; };
    const bool drawn = waitForPicture(
                           [&]
                           {
                               return captureWindow(
                                   findWindow(kVulkanRunner.windowTitle, display.environment(), folder.path()),
                                   display.environment(), folder.path());
                           },
                           wait)
                           .has_value();
    const uint64_t ticksAtPicture = cpuTicks(pid);
    const uint64_t warmUpTicks = kWarmUpCpuSeconds * static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    const Clock::time_point warmUpStart = Clock::now();
    for (Clock::time_point now = warmUpStart; now < warmUpStart + kWarmUpDeadline; now = Clock::now())
    {
        if (residentKilobytes(pid) == 0 ||
            (now >= warmUpStart + kWarmUp && cpuTicks(pid) - ticksAtPicture >= warmUpTicks))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const uint64_t ticksBefore = cpuTicks(pid);
    const Clock::time_point start = Clock::now();
    const auto third = kMeasured / 3;
    uint64_t firstSum = 0, firstCount = 0, lastSum = 0, lastCount = 0;
    for (Clock::time_point now = start; now < start + kMeasured; now = Clock::now())
    {
        const uint64_t resident = residentKilobytes(pid);
        if (now < start + third)
            firstSum += resident, ++firstCount;
        else if (now >= start + 2 * third)
            lastSum += resident, ++lastCount;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const uint64_t firstMean = firstSum / std::max<uint64_t>(firstCount, 1);
    const uint64_t lastMean = lastSum / std::max<uint64_t>(lastCount, 1);
    const uint64_t after = residentKilobytes(pid);
    const uint64_t ticks = cpuTicks(pid) - ticksBefore;
    const bool running = after > 0;
    kill(pid, SIGTERM);
    waitForChild(pid);
    const std::string text = readTextFile(log);

    ASSERT_TRUE(drawn) << "no picture within the deadline: " << text;
    ASSERT_TRUE(running) << "the runner ended early: " << text;
    RecordProperty("ResidentMeanFirstKilobytes", std::to_string(firstMean));
    RecordProperty("ResidentMeanLastKilobytes", std::to_string(lastMean));
    RecordProperty("ResidentAfterKilobytes", std::to_string(after));
    RecordProperty("CpuSecondsMeasured", std::to_string(double(ticks) / double(sysconf(_SC_CLK_TCK))));
    EXPECT_LE(lastMean, firstMean + kAllowedGrowthKilobytes)
        << "the mean resident memory rose from " << firstMean << " kB to " << lastMean << " kB in "
        << kMeasured.count() << " s of paused frames";
}

INSTANTIATE_TEST_SUITE_P(
    Packages, RunnerMemoryGuard,
    ::testing::Values(Case{"HighHighEnd", "high_bc7.vzp", "highend", "2100"},
                      Case{"HighLowEnd", "high_bc7.vzp", "lowend", "6900"},
                      Case{"HighDirectionalLightOnly", "high_bc7.vzp", "directionalLightOnly", "4000"},
                      Case{"MobileLowEnd", "mobile_bc7.vzp", "lowend", "2100"},
                      Case{"MobileHighEnd", "mobile_bc7.vzp", "highend", "4000"},
                      Case{"MobileDirectionalLightOnly", "mobile_bc7.vzp", "directionalLightOnly", "6900"}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace

#pragma once

#include "launcher/LaunchSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CorvaneLauncher
{

// One result file as the launcher shows it. Every text is what the file holds (numbers as decimal
// text); a field whose key the file lacks stays empty.
struct ResultEntry
{
    // Resolution; content quality "High" for "highend", else "Medium". Blank where the file holds none,
    // never the custom test's choices.
    TestSettings settings{.resolution = {}, .contentQuality = {}};
    std::string testDate;
    std::string averageFPS; // whole frames per second
    std::string minFPS;
    std::string maxFPS;
    std::string score;
    std::string url;     // the results service's page of the run; empty when it was not uploaded
    std::string cpuName;
    std::string gpuName; // the runner's device name, else the first adapter's driver and clock
    std::string memory;  // total, type and timing, blank-separated
    std::string os;
    std::string api;
    std::vector<int64_t> frameTimes; // nanoseconds, in the order the frames were drawn
    std::string testType;
    std::string textureCompression;
    std::string fileName; // the file's name without its folder
};

} // namespace CorvaneLauncher

#pragma once

#include "launcher/ArgumentMap.h"
#include "launcher/LaunchSettings.h"

#include <string>
#include <vector>

namespace CorvaneLauncher
{

// Starts the runner of the settings' graphics interface with the settings as key and value arguments
// and waits on this thread until it has ended. custom is read only for the test type "Custom". The
// run's success shows only as a new result file; the runner's exit status is not judged.
bool startBenchmark(const TestSettings* custom, LaunchSettings settings);

// The runner program's path: the runner folder + "CorvaneGPU_vk" (api exactly "Vulkan") or
// "CorvaneGPU_gl". A bare name is made "./" + name, so it is never looked up on PATH.
std::string runnerProgram(const LaunchSettings& settings);

// The argument map of a run, in the order its entries are set.
ArgumentMap buildArguments(const TestSettings* custom, const LaunchSettings& settings);
void addCustomTestArguments(const TestSettings& custom, ArgumentMap& arguments);

// The command line as text: program + " " + key + " " + value + " " for every entry (for the log and
// tests; the process is started with the argument vector, never through a shell).
std::string buildCommandLine(const std::string& program, const ArgumentMap& arguments);
// program, then key and value of every entry.
std::vector<std::string> buildArgumentVector(const std::string& program, const ArgumentMap& arguments);

// Starts the program in the launcher's working directory and waits for it; "BENCHMARK FAILED!" when
// it cannot be started.
void runProcess(const std::vector<std::string>& arguments);

// name + "/" when it exists in the working directory, else "../" + name + "/", else empty with an
// error line.
std::string resolveFolder(const std::string& name);

} // namespace CorvaneLauncher

/*
 * Starts a benchmark run and finds its folders. startBenchmark builds the argument map from the
 * settings, turns it into an argument vector headed by the runner's path, and runProcess starts it
 * and blocks until it ends. buildCommandLine gives the same arguments as one text line.
 * resolveFolder returns folder paths ending in "/", which runnerProgram needs since it appends the
 * program name directly.
 */
#include "launcher/RunnerLaunch.h"

#include "launcher/LauncherLog.h"

#include "platform/Process.h"
#include <filesystem>
#include <optional>
#include <system_error>

namespace CorvaneLauncher
{

std::string runnerProgram(const LaunchSettings& settings)
{
    // The folder is concatenated as is, so it must end in "/" or be empty.
    const std::string program =
        settings.runnerFolder + (settings.api == "Vulkan" ? "CorvaneGPU_vk" : "CorvaneGPU_gl");
    // An empty folder gives "./CorvaneGPU_gl" for any api but "Vulkan".
    return program.find('/') == std::string::npos ? "./" + program : program;
}

void addCustomTestArguments(const TestSettings& custom, ArgumentMap& arguments)
{
    arguments.set("RenderResolution", custom.resolution);
    // Any quality other than exactly "High" runs the "lowend" pipeline.
    arguments.set("RenderPipeline", custom.contentQuality == "High" ? "highend" : "lowend");
    arguments.set("LoopCount", "1");
    arguments.set("Fullscreen", custom.fullscreen);
    arguments.set("BenchmarkMode", "true");
}

ArgumentMap buildArguments(const TestSettings* custom, const LaunchSettings& settings)
{
    ArgumentMap arguments;
    // A null custom pointer falls back to default test settings.
    if (settings.testType == "Custom")
        addCustomTestArguments(custom ? *custom : TestSettings{}, arguments);
    arguments.set("TestType", settings.testType);
    arguments.set("TextureCompression", settings.textureCompression);
    arguments.set("AssetPath", settings.assetPath);
    arguments.set("ProgressBar", "true");
    arguments.set("Fullscreen", settings.fullscreen);
    arguments.set("ResultUpload", "true");
    return arguments;
}

std::string buildCommandLine(const std::string& program, const ArgumentMap& arguments)
{
    std::string text;
    for (const auto& [key, value] : arguments.entries())
        text += key + " " + value + " ";
    // Each pair ends with a space, e.g. program "p" and {A: 1} give "p A 1 ".
    return program + " " + text;
}

std::vector<std::string> buildArgumentVector(const std::string& program, const ArgumentMap& arguments)
{
    // The program comes first, as the new process's first argument.
    std::vector<std::string> vector = {program};
    for (const auto& [key, value] : arguments.entries())
    {
        vector.push_back(key);
        vector.push_back(value);
    }
    return vector;
}

void runProcess(const std::vector<std::string>& arguments)
{
    const std::optional<pid_t> runner = platform::startProcess(arguments);
    if (!runner)
    {
        logMessage("BENCHMARK FAILED!", true);
        return;
    }
    // Blocks the calling thread until the runner exits; its exit status is ignored.
    platform::waitProcess(*runner);
}

bool startBenchmark(const TestSettings* custom, LaunchSettings settings)
{
    const ArgumentMap arguments = buildArguments(custom, settings);
    runProcess(buildArgumentVector(runnerProgram(settings), arguments));
    // Always true, whether or not the runner started.
    return true;
}

std::string resolveFolder(const std::string& name)
{
    // The working directory is tried before its parent.
    for (const std::string& candidate : {name + "/", "../" + name + "/"})
    {
        std::error_code error;
        // The error_code overload reports failures as none or not_found instead of throwing, so an
        // unreadable candidate is skipped.
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        if (status.type() != std::filesystem::file_type::not_found &&
            status.type() != std::filesystem::file_type::none)
            return candidate;
    }
    logMessage("COULD NOT FIND FOLDER: " + name, true);
    return {};
}

} // namespace CorvaneLauncher

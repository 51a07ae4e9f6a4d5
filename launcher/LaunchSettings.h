#pragma once

#include <string>

namespace CorvaneLauncher
{

class LauncherModel;

// The custom test's own settings, as the runner's "RenderResolution" and "RenderPipeline" take them.
// A result entry embeds one: its resolution and content quality come from the result file.
struct TestSettings
{
    std::string resolution = "2560x1440";
    std::string contentQuality = "High"; // exactly "High" runs "highend", anything else "lowend"
    std::string fullscreen = "false";    // replaced by LaunchSettings::fullscreen on the command line
};

// The settings of one run, all as the runner reads them from its command line.
struct LaunchSettings
{
    std::string testType;           // "OfficialHigh", "Custom", "ExperienceHigh", "ExperienceMedium"
    std::string api;                // exactly "Vulkan" starts the Vulkan runner, anything else the OpenGL one
    std::string textureCompression; // "bc7", "etc2" or "astc"
    std::string assetPath;          // the packages folder, ending in "/"
    std::string runnerFolder;       // the binaries folder, ending in "/" (or empty)
    std::string fullscreen;         // "true" or "false"
};

// What a test page starts with: the test type on Vulkan with "bc7", the model's packages and
// binaries folders, windowed.
LaunchSettings defaultLaunchSettings(const std::string& testType, LauncherModel& model);

} // namespace CorvaneLauncher

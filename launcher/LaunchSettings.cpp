/*
 * Fills the defaults for a test page's run; the asset and runner folders come from the model,
 * which looks them up on first use.
 */
#include "launcher/LaunchSettings.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

LaunchSettings defaultLaunchSettings(const std::string& testType, LauncherModel& model)
{
    LaunchSettings settings;
    settings.testType = testType;
    settings.api = "Vulkan";
    settings.textureCompression = "bc7";
    settings.assetPath = model.getPackagesFolder();
    settings.runnerFolder = model.getBinariesFolder();
    settings.fullscreen = "false";
    return settings;
}

} // namespace CorvaneLauncher

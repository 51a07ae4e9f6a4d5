#pragma once

#include "platform/DynamicLibrary.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace CorvaneLauncher
{

// Which of the texture-compression families "bc7", "etc2" and "astc" the graphics driver supports,
// through Vulkan and through OpenGL, and the tables the test pages choose from.

// Loads the system's Vulkan loader ("libvulkan.so.1") by name, so that the launcher also starts on a
// computer without Vulkan. A second call only logs "VULKAN LIBRARY ALREADY LOADED!" and returns true.
bool loadVulkanLibrary(platform::DynamicLibrary& library);
void unloadVulkanLibrary(platform::DynamicLibrary& library);

struct VulkanProbe
{
    bool deviceFound = false; // a loader without a device counts as no Vulkan
    std::set<std::string> formats;
};

// Asks the first physical device's features; nothing found when the loader, the instance or a
// device is missing.
VulkanProbe probeVulkanFormats(platform::DynamicLibrary& library);

// Load, probe and unload: what the launcher does once at start-up.
VulkanProbe probeVulkan();

// The names of the current OpenGL context's compressed texture formats (needs a current context).
std::set<std::string> probeOpenGLFormats();
// The names the OpenGL format codes stand for: BPTC and S3TC DXT5 count as "bc7", RGBA ASTC 4x4 as
// "astc", RGBA8 ETC2 EAC as "etc2".
std::set<std::string> openGLFormatNames(const std::vector<int>& codes);

// "OpenGL" and "Vulkan" to their names in ascending order, the preferred name (the greatest common
// one) moved to the front of both.
std::map<std::string, std::vector<std::string>> buildFormatTable(const std::set<std::string>& openGL,
                                                                 const std::set<std::string>& vulkan);
std::string pickCommonFormat(const std::vector<std::string>& openGL, const std::vector<std::string>& vulkan);
// Swaps the name into the first place.
void moveToFront(std::vector<std::string>& names, const std::string& name);
// The OpenGL names that Vulkan lacks.
std::set<std::string> subtractFormats(const std::vector<std::string>& openGL, const std::vector<std::string>& vulkan);

} // namespace CorvaneLauncher

/*
 * Finds which of the "bc7", "etc2" and "astc" families the driver offers through Vulkan and
 * through OpenGL, and turns the two sets into the per-interface option table. Vulkan is reached
 * only through the dynamically loaded loader and vkGetInstanceProcAddr, so no Vulkan symbol is
 * linked. The probe creates a temporary instance, reads the first physical device's features and
 * destroys the instance. OpenGL codes are mapped to the same names. buildFormatTable then gives
 * the lists the test pages show, and subtractFormats gives the names only OpenGL has.
 */
#include "launcher/TextureCompressionProbes.h"

#include "launcher/LauncherLog.h"

#include <GL/gl.h>
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <algorithm>

namespace CorvaneLauncher
{

namespace
{
// Set by the first successful load and never cleared.
bool vulkanLibraryLoaded = false;
} // namespace

bool loadVulkanLibrary(platform::DynamicLibrary& library)
{
    // The flag stays set after unloading. On any later call the library is left as passed and true
    // is returned.
    if (vulkanLibraryLoaded)
    {
        logMessage("VULKAN LIBRARY ALREADY LOADED!");
        return true;
    }
    library = platform::DynamicLibrary("libvulkan.so.1");
    vulkanLibraryLoaded = library.isLoaded();
    return vulkanLibraryLoaded;
}

void unloadVulkanLibrary(platform::DynamicLibrary& library)
{
    // Replaces the handle with an empty one; vulkanLibraryLoaded is not reset.
    library = platform::DynamicLibrary();
}

VulkanProbe probeVulkanFormats(platform::DynamicLibrary& library)
{
    VulkanProbe probe;
    // Every other Vulkan entry point is looked up through this one, with a null instance for the
    // global vkCreateInstance.
    const auto getInstanceProcAddr = library.function<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
    if (!getInstanceProcAddr)
        return probe;
    const auto createInstance =
        reinterpret_cast<PFN_vkCreateInstance>(getInstanceProcAddr(nullptr, "vkCreateInstance"));
    if (!createInstance)
        return probe;

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "TextureSupportChecker";
    application.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    application.pEngineName = "No engine";
    application.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    application.apiVersion = VK_MAKE_VERSION(1, 0, 0);
    VkInstanceCreateInfo createInfo{};
    createInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    createInfo.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    // Any failure up to here returns an empty probe with deviceFound false, and no instance needs
    // destroying.
    if (createInstance(&createInfo, nullptr, &instance) != VK_SUCCESS)
        return probe;

    const auto enumerateDevices = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
        getInstanceProcAddr(instance, "vkEnumeratePhysicalDevices"));
    const auto getFeatures = reinterpret_cast<PFN_vkGetPhysicalDeviceFeatures>(
        getInstanceProcAddr(instance, "vkGetPhysicalDeviceFeatures"));
    const auto destroyInstance =
        reinterpret_cast<PFN_vkDestroyInstance>(getInstanceProcAddr(instance, "vkDestroyInstance"));

    uint32_t count = 0;
    std::vector<VkPhysicalDevice> devices;
    // Two-call enumeration: the first call gets the count, the second the handles. Zero devices
    // leave deviceFound false.
    if (enumerateDevices && getFeatures && enumerateDevices(instance, &count, nullptr) == VK_SUCCESS && count > 0)
    {
        devices.resize(count);
        // VK_INCOMPLETE still fills the first ones, and only the first is asked.
        if (enumerateDevices(instance, &count, devices.data()) >= VK_SUCCESS && count > 0)
        {
            VkPhysicalDeviceFeatures features{};
            getFeatures(devices[0], &features);
            probe.deviceFound = true;
            // Each feature flag adds one family name. A device with none of them still sets
            // deviceFound, with an empty set.
            if (features.textureCompressionBC)
                probe.formats.insert("bc7");
            if (features.textureCompressionETC2)
                probe.formats.insert("etc2");
            if (features.textureCompressionASTC_LDR)
                probe.formats.insert("astc");
        }
    }
    // Reached on every path after the instance was created, so the instance is released whether or
    // not a device was found.
    if (destroyInstance)
        destroyInstance(instance, nullptr);
    return probe;
}

VulkanProbe probeVulkan()
{
    platform::DynamicLibrary library;
    VulkanProbe probe;
    if (loadVulkanLibrary(library))
        probe = probeVulkanFormats(library);
    unloadVulkanLibrary(library);
    return probe;
}

std::set<std::string> openGLFormatNames(const std::vector<int>& codes)
{
    std::set<std::string> names;
    for (const int code : codes)
    {
        // Codes not listed are ignored. Two codes naming the same family give one entry, because
        // the result is a set.
        switch (code)
        {
        case 0x8E8C: // GL_COMPRESSED_RGBA_BPTC_UNORM
        case 0x83F3: // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
            names.insert("bc7");
            break;
        case 0x93B0: // GL_COMPRESSED_RGBA_ASTC_4x4_KHR
            names.insert("astc");
            break;
        case 0x9274: // GL_COMPRESSED_RGBA8_ETC2_EAC
            names.insert("etc2");
            break;
        default:
            break;
        }
    }
    return names;
}

std::set<std::string> probeOpenGLFormats()
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // Returns an empty set when the driver reports no compressed formats, and skips the second
    // query.
    if (count < 1)
        return {};
    std::vector<GLint> codes(static_cast<size_t>(count));
    // Fills exactly count entries, which is what the vector was sized for.
    glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, codes.data());
    return openGLFormatNames(std::vector<int>(codes.begin(), codes.end()));
}

std::string pickCommonFormat(const std::vector<std::string>& openGL, const std::vector<std::string>& vulkan)
{
    std::string common;
    for (const std::string& name : openGL)
        if (std::find(vulkan.begin(), vulkan.end(), name) != vulkan.end())
            common = name;
    return common;
}

void moveToFront(std::vector<std::string>& names, const std::string& name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end() && found != names.begin())
        std::iter_swap(names.begin(), found);
}

std::map<std::string, std::vector<std::string>> buildFormatTable(const std::set<std::string>& openGL,
                                                                 const std::set<std::string>& vulkan)
{
    std::map<std::string, std::vector<std::string>> table;
    table["OpenGL"].assign(openGL.begin(), openGL.end());
    table["Vulkan"].assign(vulkan.begin(), vulkan.end());
    const std::string preferred = pickCommonFormat(table["OpenGL"], table["Vulkan"]);
    // With nothing shared, both lists stay in ascending order.
    if (!preferred.empty())
    {
        moveToFront(table["OpenGL"], preferred);
        moveToFront(table["Vulkan"], preferred);
    }
    return table;
}

std::set<std::string> subtractFormats(const std::vector<std::string>& openGL, const std::vector<std::string>& vulkan)
{
    // For example, OpenGL astc, bc7 minus Vulkan bc7 leaves astc; Vulkan names that OpenGL lacks
    // are ignored.
    std::set<std::string> only(openGL.begin(), openGL.end());
    for (const std::string& name : vulkan)
        only.erase(name);
    return only;
}

} // namespace CorvaneLauncher

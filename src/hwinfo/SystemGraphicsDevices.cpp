/*
 * Supplies the live system's HardwareSources: the root "/" and a graphics-device query backed by
 * Vulkan. vulkanDevices loads the Vulkan loader at run time, creates an instance without any
 * window surface, and reads each physical device's IDs, name, type and memory heaps. On devices
 * that report 1.2 it also reads the driver's version text through the properties2 chain. A failure
 * before the instance exists returns an empty list, and once the instance exists it is destroyed
 * before returning whenever vkDestroyInstance can be found.
 */
#include "hwinfo/HardwareSources.h"
#include "platform/DynamicLibrary.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <cstring>

namespace hwinfo
{

namespace
{

PFN_vkGetInstanceProcAddr loadVulkan()
{
    // Loaded once and kept: drivers do not all survive being unloaded.
    static platform::DynamicLibrary* const library = new platform::DynamicLibrary("libvulkan.so.1");
    // vkGetInstanceProcAddr is the only entry looked up in the library itself; every other Vulkan
    // function is fetched through it.
    return library->function<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
}

template <typename Function>
Function instanceFunction(PFN_vkGetInstanceProcAddr getProcAddr, VkInstance instance, const char* name)
{
    // Global functions are fetched with a null instance, and instance functions with the created
    // one.
    return reinterpret_cast<Function>(getProcAddr(instance, name));
}

uint64_t dedicatedMemory(const VkPhysicalDeviceProperties& properties, const VkPhysicalDeviceMemoryProperties& memory)
{
    // Only discrete GPUs report a size here, and the size is the largest device-local heap rather
    // than the sum of all heaps.
    if (properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)
        return 0;
    uint64_t largest = 0;
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT && memory.memoryHeaps[i].size > largest)
            largest = memory.memoryHeaps[i].size;
    return largest;
}

// The adapters the Vulkan drivers report, asked without a window. No loader or no driver: none.
std::vector<GraphicsDriverDevice> vulkanDevices()
{
    const PFN_vkGetInstanceProcAddr getProcAddr = loadVulkan();
    if (!getProcAddr)
        return {};
    const auto createInstance = instanceFunction<PFN_vkCreateInstance>(getProcAddr, nullptr, "vkCreateInstance");
    // vkEnumerateInstanceVersion exists only in 1.1 loaders and later; when it is missing,
    // apiVersion stays at 1.0.
    const auto instanceVersion =
        instanceFunction<PFN_vkEnumerateInstanceVersion>(getProcAddr, nullptr, "vkEnumerateInstanceVersion");
    if (!createInstance)
        return {};
    uint32_t apiVersion = VK_API_VERSION_1_0;
    if (instanceVersion)
        instanceVersion(&apiVersion);

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Corvane hardware report";
    // The instance asks for 1.1 at most, which is enough for vkGetPhysicalDeviceProperties2; a 1.0
    // implementation may refuse any higher apiVersion.
    application.apiVersion = apiVersion >= VK_API_VERSION_1_1 ? VK_API_VERSION_1_1 : VK_API_VERSION_1_0;
    VkInstanceCreateInfo createInfo{};
    createInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    createInfo.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    if (createInstance(&createInfo, nullptr, &instance) != VK_SUCCESS)
        return {};

    const auto destroyInstance = instanceFunction<PFN_vkDestroyInstance>(getProcAddr, instance, "vkDestroyInstance");
    const auto enumerate =
        instanceFunction<PFN_vkEnumeratePhysicalDevices>(getProcAddr, instance, "vkEnumeratePhysicalDevices");
    const auto getProperties =
        instanceFunction<PFN_vkGetPhysicalDeviceProperties>(getProcAddr, instance, "vkGetPhysicalDeviceProperties");
    const auto getMemory = instanceFunction<PFN_vkGetPhysicalDeviceMemoryProperties>(
        getProcAddr, instance, "vkGetPhysicalDeviceMemoryProperties");
    const auto getProperties2 = application.apiVersion >= VK_API_VERSION_1_1
                                    ? instanceFunction<PFN_vkGetPhysicalDeviceProperties2>(
                                          getProcAddr, instance, "vkGetPhysicalDeviceProperties2")
                                    : nullptr;

    std::vector<GraphicsDriverDevice> devices;
    uint32_t count = 0;
    // The first call only asks for the count, and the second fills the array.
    if (enumerate && getProperties && getMemory && enumerate(instance, &count, nullptr) == VK_SUCCESS)
    {
        std::vector<VkPhysicalDevice> physicalDevices(count);
        // VK_INCOMPLETE is positive and so passes this test; count is updated to the number of
        // handles actually written.
        if (enumerate(instance, &count, physicalDevices.data()) >= VK_SUCCESS)
            physicalDevices.resize(count);
        else
            physicalDevices.clear();
        for (VkPhysicalDevice physicalDevice : physicalDevices)
        {
            VkPhysicalDeviceProperties properties{};
            getProperties(physicalDevice, &properties);
            VkPhysicalDeviceMemoryProperties memory{};
            getMemory(physicalDevice, &memory);

            GraphicsDriverDevice device;
            device.vendorId = properties.vendorID;
            device.deviceId = properties.deviceID;
            // deviceName is a fixed array, and strnlen stops at its end when no terminator is
            // found.
            device.name = std::string(properties.deviceName, strnlen(properties.deviceName, sizeof properties.deviceName));
            // Devices of CPU type render in software.
            device.software = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
            device.dedicatedMemory = dedicatedMemory(properties, memory);
            // The driver's own version text ("Mesa 22.3.6") is told only by Vulkan 1.2 drivers; the
            // numeric driverVersion is packed differently by every vendor.
            if (getProperties2 && properties.apiVersion >= VK_API_VERSION_1_2)
            {
                VkPhysicalDeviceDriverProperties driver{};
                driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
                VkPhysicalDeviceProperties2 properties2{};
                properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
                properties2.pNext = &driver;
                getProperties2(physicalDevice, &properties2);
                device.driverVersion = std::string(driver.driverInfo, strnlen(driver.driverInfo, sizeof driver.driverInfo));
            }
            devices.push_back(std::move(device));
        }
    }
    if (destroyInstance)
        destroyInstance(instance, nullptr);
    return devices;
}

} // namespace

HardwareSources systemHardwareSources()
{
    HardwareSources sources;
    sources.root = "/";
    // The query is stored rather than called here, so Vulkan is loaded only when the sources' user
    // calls it.
    sources.graphicsDevices = vulkanDevices;
    return sources;
}

} // namespace hwinfo

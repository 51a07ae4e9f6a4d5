#pragma once

#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

struct GLFWwindow;
class VulkanDevice;

struct VulkanContextHandle
{
    VkDevice device;
    VkQueue queue;
};

// The surface and swapchain entry points, fetched by name at start-up.
struct VulkanWsiFunctions
{
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR getPhysicalDeviceSurfaceSupportKHR;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR getPhysicalDeviceSurfaceCapabilitiesKHR;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR getPhysicalDeviceSurfaceFormatsKHR;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR getPhysicalDeviceSurfacePresentModesKHR;
    PFN_vkCreateSwapchainKHR createSwapchainKHR;
    PFN_vkDestroySwapchainKHR destroySwapchainKHR;
    PFN_vkGetSwapchainImagesKHR getSwapchainImagesKHR;
    PFN_vkDestroySurfaceKHR destroySurfaceKHR;
    PFN_vkAcquireNextImageKHR acquireNextImageKHR;
    PFN_vkQueuePresentKHR queuePresentKHR;
};

// The runner's one Vulkan state: instance, surface, device and its single queue (graphics and
// presentation), swapchain and the per-frame fences and semaphores. Read directly by the back end
// through `vulkanContext`; written only by the main thread.
class VulkanContext
{
  public:
    // Null when a start-up step failed: an Error line names the step and nothing is left behind.
    static VulkanContextHandle* create(uint32_t apiVersion, const char* const* instanceExtensionNames,
                                       uint32_t instanceExtensionCount,
                                       const char* const* deviceExtensionNames, uint32_t deviceExtensionCount,
                                       bool noVsync, GLFWwindow* window, uint32_t width, uint32_t height,
                                       bool fullscreen);
    static void destroy(VulkanContextHandle* handle);
    // For a start without the window-surface extensions (GLFW lists none): logs the Error line that
    // says why, no Vulkan device at all (no driver installed or found) or a driver without surfaces.
    static void reportNoWindowSurfaces();

    // 0 with the index set, or VK_ERROR_FORMAT_NOT_SUPPORTED with the index untouched.
    static int32_t findMemoryType(const VulkanContext* context, uint32_t typeBits, uint32_t requiredFlags,
                                  uint32_t* index);

    bool fullscreen = false;
    uint32_t width = 0;
    uint32_t height = 0;
    GLFWwindow* window = nullptr;
    uint32_t framesInFlight = 3;
    std::vector<VkFence> frameFences;
    uint32_t currentFrame = 0;
    std::vector<VkSemaphore> imageAcquiredSemaphores;
    std::vector<VkSemaphore> renderFinishedSemaphores;
    std::vector<VkImage> swapchainImages;
    uint32_t currentImageIndex = 0;
    std::vector<VkImageView> swapchainImageViews;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    std::vector<const char*> instanceLayers;
    std::vector<const char*> instanceExtensions;
    VkInstance instance = VK_NULL_HANDLE;
    std::vector<const char*> deviceLayers;
    std::vector<const char*> deviceExtensions;
    std::vector<VkPhysicalDevice> physicalDevices;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamilyIndex = 0;
    VkPhysicalDeviceProperties physicalDeviceProperties{};
    std::vector<VkQueueFamilyProperties> queueFamilyProperties;
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    VkPhysicalDeviceFeatures enabledFeatures{};
    VkFormat surfaceFormat = VK_FORMAT_UNDEFINED;
    VulkanWsiFunctions wsi{};
    uint32_t swapchainImageCount = 0;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    VulkanDevice* graphicsDevice = nullptr;
    uint32_t queueFamilyCount = 0;

  private:
    bool init(uint32_t apiVersion, bool noVsync);
    bool createInstance(uint32_t apiVersion);
    bool createSurface();
    bool pickPhysicalDevice();
    bool loadInstanceWsiFunctions();
    bool chooseQueueFamily();
    bool createDevice();
    bool loadDeviceWsiFunctions();
    bool chooseSurfaceFormat();
    bool createSwapchain(bool noVsync);
    bool createFrameSync();
    void chooseDepthFormat();
    void release();
};

// The process-wide context; null while none exists.
extern VulkanContext* vulkanContext;

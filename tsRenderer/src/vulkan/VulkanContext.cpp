/*
 * Builds the process's single Vulkan context for a GLFW window. create() allocates the global, and
 * init() runs the start-up steps in a fixed order: instance, surface, first physical device,
 * surface entry points, queue family, device, swapchain entry points, surface format, queue,
 * swapchain with its views, per-frame fences and semaphores, and depth format. Each failing step
 * logs an Error line naming itself and ends the chain. After a failure, or in destroy(), release()
 * tears down whatever exists in reverse order and the global is cleared. The surface and swapchain
 * functions are fetched by name into wsi, so the steps that call them must run after the fetches.
 */
#include "vulkan/VulkanContext.h"

#include "SharedScreenSize.h"
#include "app/Logger.h"
#include "vulkan/VulkanSelection.h"

#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#include <cstdio>

// The one live context. create() refuses to make a second while this is non-null, and destroy() or
// a failed start-up resets it to null.
VulkanContext* vulkanContext = nullptr;

namespace
{

// Logs the step with its numeric VkResult and returns false, so a step can end with return
// startupFailed(...).
bool startupFailed(const char* step, VkResult result)
{
    Logger::instance().log(LogLevel::Error, 2048, "Vulkan start-up failed: %s (VkResult %d)", step,
                           static_cast<int>(result));
    return false;
}

// The same, for failures that carry no result code.
bool startupFailed(const char* step)
{
    Logger::instance().log(LogLevel::Error, 2048, "Vulkan start-up failed: %s", step);
    return false;
}

// Casts the looked-up address to the typed pointer in out. A null address leaves out null, prints
// the missing name and logs a failure. Because fetch returns false then, a chain of fetch calls
// joined with && stops at the first missing entry point.
template <typename Function> bool fetch(Function& out, PFN_vkVoidFunction address, const char* name)
{
    out = reinterpret_cast<Function>(address);
    if (out)
        return true;
    std::printf("vkGetDeviceProcAddr failed to find %s", name);
    std::fflush(stdout);
    return startupFailed("a window-system entry point is missing");
}

} // namespace

// Only the extension name pointers are copied, not the strings, so the strings must stay valid
// through init. The returned handle carries just the device and queue, and it is the token
// destroy() needs to tear the context down.
VulkanContextHandle* VulkanContext::create(uint32_t apiVersion, const char* const* instanceExtensionNames,
                                           uint32_t instanceExtensionCount,
                                           const char* const* deviceExtensionNames,
                                           uint32_t deviceExtensionCount, bool noVsync, GLFWwindow* window,
                                           uint32_t width, uint32_t height, bool fullscreen)
{
    // A second create fails without touching the context that already exists.
    if (vulkanContext)
    {
        startupFailed("a Vulkan context already exists");
        return nullptr;
    }
    vulkanContext = new VulkanContext();
    VulkanContext& context = *vulkanContext;
    context.instanceExtensions.assign(instanceExtensionNames,
                                      instanceExtensionNames + instanceExtensionCount);
    context.deviceExtensions.assign(deviceExtensionNames, deviceExtensionNames + deviceExtensionCount);
    context.width = width;
    context.height = height;
    context.fullscreen = fullscreen;
    context.window = window;
    // release() undoes the partial work before the global is deleted, so a later create() can
    // start cleanly.
    if (!context.init(apiVersion, noVsync))
    {
        context.release();
        delete vulkanContext;
        vulkanContext = nullptr;
        return nullptr;
    }
    // The caller owns this handle and hands it back to destroy().
    return new VulkanContextHandle{context.device, context.queue};
}

void VulkanContext::destroy(VulkanContextHandle* handle)
{
    // A null handle is ignored, and any existing context then stays alive.
    if (!handle)
        return;
    if (vulkanContext)
    {
        vulkanContext->release();
        delete vulkanContext;
        vulkanContext = nullptr;
    }
    delete handle;
}

// Creates a bare throwaway instance only to count devices, then destroys it. If even that instance
// cannot be made, the count stays 0 and the message blames a missing device.
void VulkanContext::reportNoWindowSurfaces()
{
    // The loader lists the surface extensions only when a driver does: ask it for devices directly.
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    VkInstance probe = VK_NULL_HANDLE;
    uint32_t devices = 0;
    if (vkCreateInstance(&info, nullptr, &probe) == VK_SUCCESS)
    {
        vkEnumeratePhysicalDevices(probe, &devices, nullptr);
        vkDestroyInstance(probe, nullptr);
    }
    startupFailed(devices == 0 ? "no Vulkan device was found"
                               : "the Vulkan driver offers no window surfaces");
}

// Searches memoryProperties, which createDevice fills in, so it gives a useful answer only after
// start-up has passed that step. context is dereferenced, so it must not be null.
int32_t VulkanContext::findMemoryType(const VulkanContext* context, uint32_t typeBits, uint32_t requiredFlags,
                                      uint32_t* index)
{
    std::optional<uint32_t> found =
        vkutil::findMemoryTypeIndex(context->memoryProperties, typeBits, requiredFlags);
    if (!found)
        return VK_ERROR_FORMAT_NOT_SUPPORTED;
    *index = *found;
    return 0;
}

bool VulkanContext::init(uint32_t apiVersion, bool noVsync)
{
    // Published first, from the requested size, so it is set even when a later step fails.
    ts::screenSize = std::make_unique<ts::ScreenSize>(ts::ScreenSize{width, height});

    // GLFW finds the system loader (libvulkan.so.1) and checks that it offers window surfaces.
    if (glfwVulkanSupported() != GLFW_TRUE)
    {
        reportNoWindowSurfaces();
        return false;
    }
    // The order is required. The surface must exist before the queue-family and format queries.
    // The instance functions must be fetched before chooseQueueFamily calls
    // getPhysicalDeviceSurfaceSupportKHR, and the device functions before createSwapchain uses
    // them. The || chain stops at the first step that returns false.
    if (!createInstance(apiVersion) || !createSurface() || !pickPhysicalDevice() ||
        !loadInstanceWsiFunctions() || !chooseQueueFamily() || !createDevice() || !loadDeviceWsiFunctions() ||
        !chooseSurfaceFormat())
        return false;
    // Queue 0 of the chosen family, the only queue createDevice requests.
    vkGetDeviceQueue(device, queueFamilyIndex, 0, &queue);
    if (!createSwapchain(noVsync) || !createFrameSync())
        return false;
    // Runs last and cannot fail. It keeps a depth format that was already set.
    chooseDepthFormat();
    return true;
}

bool VulkanContext::createInstance(uint32_t apiVersion)
{
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Corvane Engine Test";
    application.applicationVersion = 1;
    application.pEngineName = "Corvane Engine";
    application.engineVersion = 0x800000;
    // The caller's version is passed through unchanged as the highest Vulkan version the
    // application uses.
    application.apiVersion = apiVersion;

    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledLayerCount = static_cast<uint32_t>(instanceLayers.size());
    info.ppEnabledLayerNames = instanceLayers.data();
    info.enabledExtensionCount = static_cast<uint32_t>(instanceExtensions.size());
    info.ppEnabledExtensionNames = instanceExtensions.data();
    VkResult result = vkCreateInstance(&info, nullptr, &instance);
    if (result != VK_SUCCESS)
    {
        // Reset so that release() skips a handle that was never made; createSurface, createDevice
        // and createSwapchain do the same.
        instance = VK_NULL_HANDLE;
        std::printf("Failed to create Vulkan instance!\n");
        return startupFailed("instance creation", result);
    }
    return true;
}

bool VulkanContext::createSurface()
{
    VkResult result = glfwCreateWindowSurface(instance, window, nullptr, &surface);
    if (result != VK_SUCCESS)
    {
        surface = VK_NULL_HANDLE;
        return startupFailed("window surface creation", result);
    }
    return true;
}

bool VulkanContext::pickPhysicalDevice()
{
    uint32_t count = 0;
    // Two-call enumeration: the count first, then the handles. The second resize keeps only the
    // entries actually written. Every later step uses physicalDevices.front().
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    physicalDevices.resize(count);
    if (count > 0)
        vkEnumeratePhysicalDevices(instance, &count, physicalDevices.data());
    physicalDevices.resize(count);
    if (physicalDevices.empty())
        return startupFailed("no Vulkan device was found");
    return true;
}

bool VulkanContext::loadInstanceWsiFunctions()
{
    // Surface queries are instance-level functions, so they are looked up on the instance. The
    // swapchain functions wait for loadDeviceWsiFunctions, once a device exists.
    auto instanceFunction = [this](const char* name) { return vkGetInstanceProcAddr(instance, name); };
    return fetch(wsi.getPhysicalDeviceSurfaceSupportKHR,
                 instanceFunction("vkGetPhysicalDeviceSurfaceSupportKHR"),
                 "vkGetPhysicalDeviceSurfaceSupportKHR") &&
           fetch(wsi.getPhysicalDeviceSurfaceCapabilitiesKHR,
                 instanceFunction("vkGetPhysicalDeviceSurfaceCapabilitiesKHR"),
                 "vkGetPhysicalDeviceSurfaceCapabilitiesKHR") &&
           fetch(wsi.getPhysicalDeviceSurfaceFormatsKHR,
                 instanceFunction("vkGetPhysicalDeviceSurfaceFormatsKHR"),
                 "vkGetPhysicalDeviceSurfaceFormatsKHR") &&
           fetch(wsi.getPhysicalDeviceSurfacePresentModesKHR,
                 instanceFunction("vkGetPhysicalDeviceSurfacePresentModesKHR"),
                 "vkGetPhysicalDeviceSurfacePresentModesKHR") &&
           fetch(wsi.destroySurfaceKHR, instanceFunction("vkDestroySurfaceKHR"), "vkDestroySurfaceKHR");
}

// The device gets one queue that both renders and presents, so the family is chosen with the surface
// in view before the device exists.
bool VulkanContext::chooseQueueFamily()
{
    // The first enumerated device, the same one createDevice will open.
    VkPhysicalDevice physical = physicalDevices.front();
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
    if (count == 0)
    {
        std::printf("No queues on the device!\n");
        return startupFailed("the device has no queue families");
    }
    queueFamilyProperties.resize(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, queueFamilyProperties.data());
    queueFamilyProperties.resize(count);
    queueFamilyCount = count;

    bool anyGraphics = false;
    // A family whose support query fails counts as unable to present; it does not fail start-up.
    std::vector<VkBool32> canPresent(count, VK_FALSE);
    for (uint32_t i = 0; i < count; ++i)
    {
        // This only checks that some family renders. The family that both renders and presents is
        // picked afterwards by vkutil::chooseQueueFamily.
        anyGraphics = anyGraphics || (queueFamilyProperties[i].queueFlags & VK_QUEUE_GRAPHICS_BIT);
        if (wsi.getPhysicalDeviceSurfaceSupportKHR(physical, i, surface, &canPresent[i]) != VK_SUCCESS)
            canPresent[i] = VK_FALSE;
    }
    if (!anyGraphics)
    {
        std::printf("No graphics bit found on the device!\n");
        return startupFailed("the device has no graphics queue");
    }
    std::optional<uint32_t> family = vkutil::chooseQueueFamily(queueFamilyProperties, canPresent);
    if (!family)
    {
        std::printf(
            "Could not find a graphics and a present queue\nCould not find a graphics and a present queue\n");
        return startupFailed("no queue family both renders and presents to the window");
    }
    queueFamilyIndex = *family;
    return true;
}

bool VulkanContext::createDevice()
{
    VkPhysicalDevice physical = physicalDevices.front();
    // Cached here for findMemoryType, the image-size check in createSwapchain and the limit
    // queries made elsewhere through vulkanContext.
    vkGetPhysicalDeviceMemoryProperties(physical, &memoryProperties);
    vkGetPhysicalDeviceProperties(physical, &physicalDeviceProperties);
    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(physical, &supported);

    // Starts with every feature off, then turns on only the listed ones the device reports. Device
    // creation therefore never asks for an unsupported feature.
    enabledFeatures = VkPhysicalDeviceFeatures{};
    enabledFeatures.fillModeNonSolid = supported.fillModeNonSolid;
    enabledFeatures.wideLines = supported.wideLines;
    enabledFeatures.samplerAnisotropy = supported.samplerAnisotropy;
    enabledFeatures.textureCompressionETC2 = supported.textureCompressionETC2;
    enabledFeatures.textureCompressionASTC_LDR = supported.textureCompressionASTC_LDR;
    enabledFeatures.textureCompressionBC = supported.textureCompressionBC;
    // Depth-bounds tests are recorded only where this ends up enabled.
    enabledFeatures.depthBounds = supported.depthBounds;
    // Fragment shaders may write storage images (passes with storage-image outputs); without the
    // feature such a shader is invalid.
    enabledFeatures.fragmentStoresAndAtomics = supported.fragmentStoresAndAtomics;
    // A geometry pipeline masks off the colour targets its fragment shader does not write, so its
    // attachments' blend states differ; without the feature it writes them all (RoutineBindingSet).
    // (No shader indexes an array of images with a variable, so shaderSampledImageArrayDynamicIndexing,
    // which lavapipe lacks, is never needed.)
    enabledFeatures.independentBlend = supported.independentBlend;
    // A missing anisotropy feature is printed but is not fatal.
    if (!supported.samplerAnisotropy)
    {
        std::printf("PhysicalDevice doesnt support anisotropic filtering.");
        std::fflush(stdout);
    }

    // One queue of the chosen family serves both rendering and presentation.
    float priority = 0.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = queueFamilyIndex;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledLayerCount = static_cast<uint32_t>(deviceLayers.size());
    info.ppEnabledLayerNames = deviceLayers.data();
    info.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
    info.ppEnabledExtensionNames = deviceExtensions.data();
    info.pEnabledFeatures = &enabledFeatures;
    VkResult result = vkCreateDevice(physical, &info, nullptr, &device);
    if (result != VK_SUCCESS)
    {
        device = VK_NULL_HANDLE;
        std::printf("Failed to create Vulkan device!\n");
        return startupFailed("device creation", result);
    }
    return true;
}

bool VulkanContext::loadDeviceWsiFunctions()
{
    // Swapchain functions are device-level, so they need the device made in createDevice.
    auto deviceFunction = [this](const char* name) { return vkGetDeviceProcAddr(device, name); };
    return fetch(wsi.createSwapchainKHR, deviceFunction("vkCreateSwapchainKHR"), "vkCreateSwapchainKHR") &&
           fetch(wsi.destroySwapchainKHR, deviceFunction("vkDestroySwapchainKHR"), "vkDestroySwapchainKHR") &&
           fetch(wsi.getSwapchainImagesKHR, deviceFunction("vkGetSwapchainImagesKHR"),
                 "vkGetSwapchainImagesKHR") &&
           fetch(wsi.acquireNextImageKHR, deviceFunction("vkAcquireNextImageKHR"), "vkAcquireNextImageKHR") &&
           fetch(wsi.queuePresentKHR, deviceFunction("vkQueuePresentKHR"), "vkQueuePresentKHR");
}

// Two-call query, as in pickPhysicalDevice. Start-up fails when vkutil::chooseSurfaceFormat
// returns VK_FORMAT_UNDEFINED, which includes the case of an empty list being passed in.
bool VulkanContext::chooseSurfaceFormat()
{
    VkPhysicalDevice physical = physicalDevices.front();
    uint32_t count = 0;
    wsi.getPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    if (count > 0)
        wsi.getPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, formats.data());
    formats.resize(count);
    surfaceFormat = vkutil::chooseSurfaceFormat(formats);
    if (surfaceFormat == VK_FORMAT_UNDEFINED)
        return startupFailed("the window surface offers no format");
    return true;
}

bool VulkanContext::createSwapchain(bool noVsync)
{
    VkPhysicalDevice physical = physicalDevices.front();
    VkSurfaceCapabilitiesKHR capabilities{};
    VkResult result = wsi.getPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &capabilities);
    if (result != VK_SUCCESS)
        return startupFailed("reading the surface capabilities", result);
    uint32_t modeCount = 0;
    wsi.getPhysicalDeviceSurfacePresentModesKHR(physical, surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    if (modeCount > 0)
        wsi.getPhysicalDeviceSurfacePresentModesKHR(physical, surface, &modeCount, modes.data());
    modes.resize(modeCount);

    // width and height are replaced by the extent chosen from the capabilities and the requested
    // size, so later readers see the swapchain's real size.
    VkExtent2D extent = vkutil::chooseSwapchainExtent(capabilities, width, height);
    width = extent.width;
    height = extent.height;
    // The window's size is the user's "Resolution": a device that cannot hold an image that large is
    // refused here, before it is asked to make one.
    const uint32_t largest = physicalDeviceProperties.limits.maxImageDimension2D;
    // Either side over the limit refuses the window. With a limit of 16384, a 20000x1080 window
    // fails, while a 16384x9000 window passes because neither side exceeds 16384.
    if (width > largest || height > largest)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "Vulkan start-up failed: the window's %ux%u pixels exceed the device's largest "
                               "image, %u pixels a side",
                               width, height, largest);
        return false;
    }

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface;
    // The minimum count comes from the capabilities and framesInFlight, which is 3 by default. The
    // driver may create more images, which is why the real count is read back below.
    info.minImageCount = vkutil::chooseSwapchainImageCount(capabilities, framesInFlight);
    info.imageFormat = surfaceFormat;
    // The colour space is fixed to sRGB nonlinear whichever format was chosen.
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Besides being rendered to, the images can be copied to and from, and sampled by shaders.
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                      VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = vkutil::chooseSwapchainTransform(capabilities);
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = vkutil::choosePresentMode(noVsync, modes);
    info.clipped = VK_TRUE;
    result = wsi.createSwapchainKHR(device, &info, nullptr, &swapchain);
    if (result != VK_SUCCESS)
    {
        swapchain = VK_NULL_HANDLE;
        return startupFailed("swapchain creation", result);
    }

    // Two-call read of the images actually created; one view is made for each.
    wsi.getSwapchainImagesKHR(device, swapchain, &swapchainImageCount, nullptr);
    swapchainImages.resize(swapchainImageCount);
    wsi.getSwapchainImagesKHR(device, swapchain, &swapchainImageCount, swapchainImages.data());
    swapchainImages.resize(swapchainImageCount);
    // Views start as null handles, so release() can pass every entry to vkDestroyImageView even
    // when view creation stops partway.
    swapchainImageViews.assign(swapchainImageCount, VK_NULL_HANDLE);

    for (uint32_t i = 0; i < swapchainImageCount; ++i)
    {
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = swapchainImages[i];
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = surfaceFormat;
        view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                           VK_COMPONENT_SWIZZLE_A};
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        result = vkCreateImageView(device, &view, nullptr, &swapchainImageViews[i]);
        if (result != VK_SUCCESS)
        {
            swapchainImageViews[i] = VK_NULL_HANDLE;
            return startupFailed("swapchain image view creation", result);
        }
    }
    currentImageIndex = 0;
    return true;
}

bool VulkanContext::createFrameSync()
{
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    // Created signalled, so a wait on a frame's fence before its first submission returns at once.
    fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    VkSemaphoreCreateInfo semaphoreInfo{};
    semaphoreInfo.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    // One fence and two semaphores for each frame in flight. Each object is pushed as soon as it
    // exists, so a failure midway leaves release() only real handles to destroy.
    for (uint32_t i = 0; i < framesInFlight; ++i)
    {
        VkFence fence = VK_NULL_HANDLE;
        VkSemaphore acquired = VK_NULL_HANDLE;
        VkSemaphore finished = VK_NULL_HANDLE;
        if (vkCreateFence(device, &fenceInfo, nullptr, &fence) != VK_SUCCESS)
            return startupFailed("frame fence creation");
        frameFences.push_back(fence);
        if (vkCreateSemaphore(device, &semaphoreInfo, nullptr, &acquired) != VK_SUCCESS)
            return startupFailed("frame semaphore creation");
        imageAcquiredSemaphores.push_back(acquired);
        if (vkCreateSemaphore(device, &semaphoreInfo, nullptr, &finished) != VK_SUCCESS)
            return startupFailed("frame semaphore creation");
        renderFinishedSemaphores.push_back(finished);
    }
    return true;
}

void VulkanContext::chooseDepthFormat()
{
    // A depth format set before init is kept as it is.
    if (depthFormat != VK_FORMAT_UNDEFINED)
        return;
    VkFormatProperties properties{};
    // Only VK_FORMAT_D32_SFLOAT's optimal-tiling features are queried, and
    // vkutil::chooseDepthFormat decides from them.
    vkGetPhysicalDeviceFormatProperties(physicalDevices.front(), VK_FORMAT_D32_SFLOAT, &properties);
    depthFormat = vkutil::chooseDepthFormat(properties.optimalTilingFeatures);
    std::printf("depth_format missing, selecting %d.\n", static_cast<int>(depthFormat));
    std::fflush(stdout);
}

// Destroys whatever exists, in reverse order of creation; also used after a failed start-up.
void VulkanContext::release()
{
    // Everything made from the device is destroyed before vkDestroyDevice. A null device means
    // none of those objects were made.
    if (device)
    {
        for (VkImageView view : swapchainImageViews)
            vkDestroyImageView(device, view, nullptr);
        // destroySwapchainKHR is null when start-up stopped before the device functions were
        // fetched.
        if (swapchain && wsi.destroySwapchainKHR)
            wsi.destroySwapchainKHR(device, swapchain, nullptr);
        for (VkFence fence : frameFences)
            vkDestroyFence(device, fence, nullptr);
        for (VkSemaphore semaphore : imageAcquiredSemaphores)
            vkDestroySemaphore(device, semaphore, nullptr);
        for (VkSemaphore semaphore : renderFinishedSemaphores)
            vkDestroySemaphore(device, semaphore, nullptr);
        vkDestroyDevice(device, nullptr);
    }
    // When the fetched pointer is missing, because start-up stopped before
    // loadInstanceWsiFunctions succeeded, the loader's exported vkDestroySurfaceKHR is called
    // instead.
    if (surface && wsi.destroySurfaceKHR)
        wsi.destroySurfaceKHR(instance, surface, nullptr);
    else if (surface)
        vkDestroySurfaceKHR(instance, surface, nullptr);
    if (instance)
        vkDestroyInstance(instance, nullptr);
    // Lists and handles are cleared, so a second release() finds nothing left to destroy.
    swapchainImageViews.clear();
    swapchainImages.clear();
    frameFences.clear();
    imageAcquiredSemaphores.clear();
    renderFinishedSemaphores.clear();
    swapchain = VK_NULL_HANDLE;
    device = VK_NULL_HANDLE;
    queue = VK_NULL_HANDLE;
    surface = VK_NULL_HANDLE;
    instance = VK_NULL_HANDLE;
}

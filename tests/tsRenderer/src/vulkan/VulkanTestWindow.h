#pragma once

#include "VulkanValidation.h"
#include "vulkan/VulkanContext.h"

#include <GLFW/glfw3.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace vktest
{

// A small hidden-size window on the test display with a Vulkan context over it.
class TestWindow
{
  public:
    ~TestWindow() { close(); }

    bool open(uint32_t width, uint32_t height, std::vector<const char*> extraInstanceExtensions = {},
              std::vector<const char*> deviceExtensions = {"VK_KHR_swapchain"}, bool noVsync = true)
    {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        window = glfwCreateWindow(int(width), int(height), "Corvane GPU <Vulkan>", nullptr, nullptr);
        if (!window)
            return false;
        uint32_t count = 0;
        const char** glfwExtensions = glfwGetRequiredInstanceExtensions(&count);
        std::vector<const char*> instanceExtensions(glfwExtensions, glfwExtensions + count);
        instanceExtensions.insert(instanceExtensions.end(), extraInstanceExtensions.begin(),
                                  extraInstanceExtensions.end());
        handle = VulkanContext::create(
            0x400000, instanceExtensions.data(), uint32_t(instanceExtensions.size()), deviceExtensions.data(),
            uint32_t(deviceExtensions.size()), noVsync, window, width, height, false);
        return handle != nullptr;
    }

    void close()
    {
        if (handle)
        {
            vkDeviceWaitIdle(handle->device);
            VulkanContext::destroy(handle);
            handle = nullptr;
        }
        if (window)
        {
            glfwDestroyWindow(window);
            window = nullptr;
        }
    }

    GLFWwindow* window = nullptr;
    VulkanContextHandle* handle = nullptr;
};

// GLFW and the validation layer for the whole program.
class DisplayEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        enableValidation();
        if (glfwInit() == GLFW_TRUE)
            return;
        // A failed environment set-up makes GoogleTest report every test as skipped, which CTest
        // counts as passed: end the program with a failure instead.
        std::fprintf(stderr, "DisplayEnvironment: glfwInit failed: no X display (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        std::exit(1);
    }
    void TearDown() override { glfwTerminate(); }
};

// Fails the test on any validation message written while it ran.
class ValidatedTest : public ::testing::Test
{
  protected:
    void SetUp() override { takeValidationMessages(); }
    void TearDown() override
    {
        std::string messages = takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }
};

} // namespace vktest

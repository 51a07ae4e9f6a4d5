#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(DisplayHarness, FixtureProvidesDisplayAndRuntimeDir)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
}

TEST(DisplayHarness, GlfwOpensAnOpenGL43Window)
{
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "harness", nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    if (window)
        glfwDestroyWindow(window);
    glfwTerminate();
}

TEST(DisplayHarness, GlfwSeesVulkan)
{
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    EXPECT_EQ(glfwVulkanSupported(), GLFW_TRUE);
    glfwTerminate();
}

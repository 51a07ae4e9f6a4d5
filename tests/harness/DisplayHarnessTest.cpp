/*
 * Checks the environment the display fixture provides: DISPLAY and XDG_RUNTIME_DIR are set, GLFW
 * opens a hidden OpenGL 4.3 core-profile window and reports Vulkan support. A child started with a
 * PrivateDisplay's two environment entries must see that display and runtime folder, not this
 * process's. The child's view is checked twice, through the output of `env` and of a shell, each
 * written to a file in a temporary folder and read back.
 */
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/TemporaryFolder.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

TEST(DisplayHarness, FixtureProvidesDisplayAndRuntimeDir)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
}

TEST(DisplayHarness, GlfwOpensAnOpenGL43Window)
{
    // Each test pairs glfwInit with glfwTerminate, so the next test can initialise the library
    // again.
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

TEST(DisplayHarness, AProgramStartedUnderAPrivateDisplaySeesOnlyThatDisplay)
{
    // This test's own DISPLAY is the shared test display: the child must not see it at all. Of doubled
    // entries a C program takes the first and a shell the last, so both are asked.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    testsupport::PrivateDisplay display;
    ASSERT_EQ(display.environment().size(), 2u);
    // If the private entry equalled this process's DISPLAY line, the checks below could pass even
    // when the child inherited the shared display.
    EXPECT_NE(display.environment()[0], std::string("DISPLAY=") + std::getenv("DISPLAY"));
    const std::string expected = display.environment()[0] + "\n" + display.environment()[1] + "\n";
    TemporaryFolder folder;

    ASSERT_EQ(testsupport::runChild({"env"}, folder.path() / "env", display.environment()), 0);
    std::string displayEntries;
    std::istringstream entries(folder.read("env"));
    // Keeps only the two display lines, in env's order; a doubled or inherited entry adds a line
    // and breaks the equality with the expected pair.
    for (std::string entry; std::getline(entries, entry);)
        if (entry.starts_with("DISPLAY=") || entry.starts_with("XDG_RUNTIME_DIR="))
            displayEntries += entry + "\n";
    EXPECT_EQ(displayEntries, expected);

    const std::string script = "echo \"DISPLAY=$DISPLAY\"; echo \"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\"";
    ASSERT_EQ(testsupport::runChild({"/bin/sh", "-c", script}, folder.path() / "shell", display.environment()), 0);
    EXPECT_EQ(folder.read("shell"), expected);
}

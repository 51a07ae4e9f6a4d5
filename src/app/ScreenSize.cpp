#include "app/ScreenSize.h"

#include <GLFW/glfw3.h>

bool primaryScreenSize(int32_t& width, int32_t& height)
{
    // Initialising twice is harmless: the window set-up's own glfwInit then finds it running.
    if (glfwInit() != GLFW_TRUE)
        return false;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode)
        return false;
    width = mode->width;
    height = mode->height;
    return true;
}

#pragma once

// A hidden 64 x 64 window with an OpenGL 4.3 core debug context on the test display (llvmpipe), the GL
// function table loaded through GLFW, and the back end's graphics context over it. Every message of
// the context's debug output fails the test that was running.

#include "opengl/GLDevice.h"
#include "opengl/GLFunctions.h"
#include "opengl/GLGraphicsContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace gltest
{

inline std::string& debugMessages()
{
    static std::string messages;
    return messages;
}

inline void GLAPIENTRY collectDebugMessage(GLenum, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                           const GLchar* message, const void*)
{
    char header[96];
    std::snprintf(header, sizeof(header), "GL debug message (type 0x%x, id %u, severity 0x%x): ", type, id,
                  severity);
    debugMessages() += header + std::string(message, size_t(length)) + "\n";
}

class GLTestContext
{
  public:
    static constexpr int size = 64;

    bool open()
    {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
        window = glfwCreateWindow(size, size, "Corvane GPU <OpenGL>", nullptr, nullptr);
        if (!window)
            return false;
        glfwMakeContextCurrent(window);
        if (!loadGLFunctionsFromGlfw())
            return false;
        gl.Enable(GL_DEBUG_OUTPUT);
        gl.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        gl.DebugMessageCallback(&collectDebugMessage, nullptr);
        gl.DebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        graphics = GLGraphicsContext::create();
        return true;
    }

    ~GLTestContext()
    {
        if (graphics)
        {
            gl.Finish();
            GLGraphicsContext::destroy(graphics);
        }
        if (window)
        {
            glfwMakeContextCurrent(nullptr);
            glfwDestroyWindow(window);
        }
    }

    GLDevice& device() { return *graphics->device; }

    GLFWwindow* window = nullptr;
    GLGraphicsContext* graphics = nullptr;
};

// Where a test saves a picture to look at: <build>/tests/opengl/<name>.png.
inline std::string picturePath(const char* name)
{
    const std::filesystem::path folder = std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "opengl";
    std::filesystem::create_directories(folder);
    return (folder / (std::string(name) + ".png")).string();
}

// GLFW for the whole program.
class DisplayEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { ASSERT_EQ(glfwInit(), GLFW_TRUE) << "no X display"; }
    void TearDown() override { glfwTerminate(); }
};

// A context for each test; any debug message written while the test ran fails it.
class GLContextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        debugMessages().clear();
        ASSERT_TRUE(context.open()) << "no OpenGL 4.3 core context";
    }
    void TearDown() override
    {
        gl.Finish();
        EXPECT_TRUE(debugMessages().empty()) << debugMessages();
    }

    GLDevice& device() { return context.device(); }

    GLTestContext context;
};

} // namespace gltest

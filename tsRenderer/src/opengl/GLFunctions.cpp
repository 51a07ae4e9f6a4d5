/*
 * Fills the global GL function table from a name-to-pointer loader, all or nothing: pointers go
 * into a local table first, and the global one is replaced only when no required function is
 * missing.
 */
#include "opengl/GLFunctions.h"

#include "app/Logger.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cstring>

GLFunctions gl;

bool loadGLFunctions(GLProcLoader loader)
{
    GLFunctions loaded;
    const char* missing = nullptr;
// Expanded once per listed function. It stores the looked-up pointer and remembers only the first
// null name, skipping glClipControl, so a driver without glClipControl still loads with that
// member left null.
#define CORVANE_GL_LOAD(type, name, glName)                                                                  \
    loaded.name = reinterpret_cast<type>(loader(glName));                                                    \
    if (!loaded.name && !missing && std::strcmp(glName, "glClipControl") != 0)                               \
        missing = glName;
    CORVANE_GL_FUNCTIONS(CORVANE_GL_LOAD)
#undef CORVANE_GL_LOAD
    if (missing)
    {
        Logger::instance().log(LogLevel::Error, 2048, "OpenGL: the driver lacks %s", missing);
        return false;
    }
    // Reached only on success, so a failed load leaves the previous contents of gl untouched.
    gl = loaded;
    return true;
}

bool loadGLFunctionsFromGlfw()
{
    return loadGLFunctions([](const char* name)
                           { return reinterpret_cast<void*>(glfwGetProcAddress(name)); });
}

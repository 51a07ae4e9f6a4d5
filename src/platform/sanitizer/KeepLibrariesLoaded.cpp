// In sanitizer builds every program of ours keeps the libraries it loads mapped until it exits.
//
// LeakSanitizer looks for leaks when the process exits. A driver that keeps a block in a global and is
// unloaded before then (the Vulkan loader unloads its drivers at vkDestroyInstance, GLFW unloads the
// OpenGL library at glfwTerminate) leaves that block with no reference, and its stack names no module
// the suppressions could match, since the code is no longer mapped. Kept mapped, the driver's globals
// are still there to hold their blocks, and a leak reported is one of ours.
//
// This definition stands in for the C library's dlclose wherever a library of the process calls it:
// the program exports it (see the link option beside this file) and comes first in the lookup.

extern "C" int dlclose(void*)
{
    return 0;
}

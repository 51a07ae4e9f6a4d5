// Loads the library named by its argument, lets it keep its block and unloads it, as the Vulkan loader
// does with a driver between vkCreateInstance and vkDestroyInstance. Exit 0 when all of that worked.

#include <cstdio>
#include <dlfcn.h>

namespace
{

__attribute__((noinline)) int loadUseAndUnload(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "Could not load %s: %s\n", path, dlerror());
        return 3;
    }
    const auto keepBlock = reinterpret_cast<void (*)()>(dlsym(library, "keepBlock"));
    if (!keepBlock)
        return 4;
    keepBlock();
    dlclose(library);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return argc == 2 ? loadUseAndUnload(argv[1]) : 2;
}

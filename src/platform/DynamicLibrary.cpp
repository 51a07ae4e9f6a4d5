/*
 * Wraps one owned dlopen handle. The constructor opens with RTLD_NOW, so unresolved symbols fail
 * at load time rather than at first call. symbol looks names up and records the reason for a
 * failure. close, called by the destructor and by move assignment, releases the handle and nulls
 * it, so a moved-from object's destructor does nothing.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace platform
{

DynamicLibrary::DynamicLibrary(const std::string& fileName)
{
    handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* text = dlerror();
        lastError = text ? text : "cannot load " + fileName;
    }
}

DynamicLibrary::~DynamicLibrary()
{
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), lastError(std::move(other.lastError))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other)
    {
        close();
        handle = std::exchange(other.handle, nullptr);
        lastError = std::move(other.lastError);
    }
    return *this;
}

void* DynamicLibrary::symbol(const char* name)
{
    if (!handle)
    {
        lastError = "no library loaded";
        return nullptr;
    }
    // Clears any earlier error, so that the dlerror below reports this dlsym only.
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
    {
        const char* text = dlerror();
        lastError = text ? text : std::string("no symbol ") + name;
        return nullptr;
    }
    lastError.clear();
    return address;
}

void DynamicLibrary::close()
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
}

} // namespace platform

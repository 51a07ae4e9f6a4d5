#pragma once

#include <string>

namespace platform
{

// A shared library loaded by file name (dlopen) and closed when the object goes.
class DynamicLibrary
{
  public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const std::string& fileName);
    ~DynamicLibrary();

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool isLoaded() const { return handle != nullptr; }

    // The address of an exported symbol, or nullptr (see error()).
    void* symbol(const char* name);

    template <typename Function> Function function(const char* name)
    {
        return reinterpret_cast<Function>(symbol(name));
    }

    // Why the last load or lookup failed; empty after a success.
    const std::string& error() const { return lastError; }

  private:
    void close();

    void* handle = nullptr;
    std::string lastError;
};

} // namespace platform

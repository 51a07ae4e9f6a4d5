#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hwinfo
{

// A graphics adapter as its own driver names it (what a Vulkan driver reports without a window).
struct GraphicsDriverDevice
{
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    std::string name;
    std::string driverVersion;
    // A rasteriser running on the processor (lavapipe), no graphics adapter of its own.
    bool software = false;
    // Device-local memory of a discrete adapter in bytes; 0 when it has none of its own.
    uint64_t dedicatedMemory = 0;
};

// Where the hardware report's facts come from.
struct HardwareSources
{
    // Root of /proc, /sys and /etc: "/" on the machine itself, a fixture tree in tests.
    std::string root = "/";
    // The graphics drivers' adapters; unset means none are asked.
    std::function<std::vector<GraphicsDriverDevice>()> graphicsDevices;
};

// The machine this process runs on.
HardwareSources systemHardwareSources();

} // namespace hwinfo

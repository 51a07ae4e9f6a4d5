#pragma once

#include <string>

enum class RunnerApi
{
    Undefined,
    Vulkan,
    OpenGL,
};

// What the result document tells about the running program; each runner's entry and its graphics
// context fill it in.
struct RunnerInfo
{
    RunnerApi api = RunnerApi::Undefined;
    std::string deviceName; // the device in use ("usedDeviceName")
    std::string glVendor;   // the OpenGL vendor string (OpenGL runner only)
};

RunnerInfo& runnerInfo();

// "Vulkan 1.0", "OpenGL 4.3" or "Undefined".
const char* apiName(RunnerApi api);

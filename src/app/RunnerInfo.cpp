/*
 * Keeps the one process-wide RunnerInfo and names each graphics API for the result document.
 */
#include "app/RunnerInfo.h"

RunnerInfo& runnerInfo()
{
    static RunnerInfo info;
    return info;
}

const char* apiName(RunnerApi api)
{
    switch (api)
    {
    case RunnerApi::Vulkan:
        return "Vulkan 1.0";
    case RunnerApi::OpenGL:
        return "OpenGL 4.3";
    default:
        return "Undefined";
    }
}

#pragma once

#include <cstdint>
#include <memory>

namespace ts
{

// The window's size in pixels. Made by the back end's start-up with the requested size, set to the
// window's size by the runner once the graphics context exists, and dropped at shutdown.
struct ScreenSize
{
    uint32_t width;
    uint32_t height;
};

extern std::unique_ptr<ScreenSize> screenSize;

} // namespace ts

#pragma once

#include <cstdint>

// The primary monitor's current video mode; false when there is no display to ask.
bool primaryScreenSize(int32_t& width, int32_t& height);

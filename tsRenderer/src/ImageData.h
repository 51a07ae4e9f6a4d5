#pragma once

#include <cstdint>
#include <memory>

// One mip level of one layer on the CPU: tightly packed texels in the layout of the format, no row
// padding. Outside the engine namespace because the graphics interface takes it as it is.
struct ImageData
{
    ImageData(const void* pixels, uint64_t size, uint64_t width, uint64_t height, uint64_t depth,
              uint32_t format);
    ImageData(const void* pixels, uint64_t size, uint64_t width, uint64_t height, uint32_t format);

    uint64_t width;
    uint64_t height;
    uint64_t depth;
    uint32_t format;
    uint64_t size;
    std::unique_ptr<uint8_t[]> pixels;
};

/*
 * Builds a CPU image that owns a copy of the caller's pixel bytes; the two-dimensional form passes
 * a depth of 1.
 */
#include "ImageData.h"

#include <cstring>

ImageData::ImageData(const void* pixels_, uint64_t size_, uint64_t width_, uint64_t height_, uint64_t depth_,
                     uint32_t format_)
    : width(width_), height(height_), depth(depth_), format(format_), size(size_), pixels(new uint8_t[size_])
{
    // With a size of 0 the source is never read.
    if (size_ > 0)
        std::memcpy(pixels.get(), pixels_, size_);
}

ImageData::ImageData(const void* pixels_, uint64_t size_, uint64_t width_, uint64_t height_, uint32_t format_)
    : ImageData(pixels_, size_, width_, height_, 1, format_)
{
}

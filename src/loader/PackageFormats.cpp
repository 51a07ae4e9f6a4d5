/*
 * Computes a texture level's byte size from the format table: each side rounds up to whole blocks,
 * and columns, rows, depth and block bytes multiply with an overflow check at every step.
 */
#include "loader/PackageFormats.h"

#include "gfx/PixelFormat.h"

namespace ts
{

std::optional<uint64_t> textureLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth)
{
    const gfx::PixelFormatInfo& info = gfx::pixelFormatInfo(format);
    if (!info.defined || info.chosenAtRunTime || info.bytesPerBlock == 0)
        return std::nullopt;
    // E.g. width 10 with 4-wide blocks gives 3 columns.
    const uint64_t columns = (uint64_t{width} + info.blockWidth - 1) / info.blockWidth;
    const uint64_t rows = (uint64_t{height} + info.blockHeight - 1) / info.blockHeight;
    uint64_t size = 0;
    if (__builtin_mul_overflow(columns, rows, &size) ||
        __builtin_mul_overflow(size, uint64_t{depth}, &size) ||
        __builtin_mul_overflow(size, uint64_t{info.bytesPerBlock}, &size))
        return std::nullopt;
    return size;
}

} // namespace ts

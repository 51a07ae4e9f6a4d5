#pragma once

// A frame-graph node's outputs, built in a line: a buffer or a 2D image it writes.

#include "gfx/GfxTypes.h"

#include <cstdint>

namespace gfxtest
{

inline gfx::ResourceOutputDesc bufferOutput(uint64_t size)
{
    gfx::ResourceOutputDesc desc{};
    desc.kind = gfx::ResourceOutputKind::Buffer;
    desc.access = gfx::AccessKind::Write;
    desc.stages = gfx::ShaderStage::Compute;
    desc.size = size;
    return desc;
}

inline gfx::ResourceOutputDesc imageOutput(uint32_t format, uint32_t width, uint32_t height,
                                           uint32_t stages = gfx::ShaderStage::Fragment)
{
    gfx::ResourceOutputDesc desc{};
    desc.kind = gfx::ResourceOutputKind::Image;
    desc.access = gfx::AccessKind::Write;
    desc.stages = stages;
    desc.image = gfx::ResourceImageDesc{gfx::ImageKind::Image2D, format, width, height, 1, 1};
    return desc;
}

} // namespace gfxtest

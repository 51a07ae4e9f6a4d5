#pragma once

// For routines whose one pass has depth at attachment 0 and colour at attachment 1 and takes and
// offers nothing else: the attachment a connection goes to, or none for any other semantic.

#include "renderpipeline/RenderRoutine.h"

#include <cstdint>
#include <optional>

inline std::optional<uint32_t> depthColourSlot(ConnectionSemantic semantic)
{
    switch (semantic)
    {
    case ConnectionSemantic::Depth:
        return 0;
    case ConnectionSemantic::Color:
        return 1;
    default:
        return std::nullopt;
    }
}

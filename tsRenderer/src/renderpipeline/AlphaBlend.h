#pragma once

// The blending of the routines that draw over the image by their own alpha (transparent and
// translucent geometry, the debug draw, the user interface): colour = src * a + dst * (1 - a),
// alpha taken from the source, every channel written.

#include "RoutinePass.h"

inline BlendState alphaBlendState()
{
    return BlendState{true,
                      gfx::BlendFactor::SrcAlpha,
                      gfx::BlendFactor::OneMinusSrcAlpha,
                      gfx::BlendOp::Add,
                      gfx::BlendFactor::One,
                      gfx::BlendFactor::Zero,
                      gfx::BlendOp::Add,
                      gfx::ColorWrite::All};
}

#pragma once

#include <cstdint>

namespace gfx
{
class ExternalTarget;
}

// The runner's output of the rendered image to the window, whole or as one tile of a mosaic.
// Each back end has its own; the render pipeline connects its final image to the target.
class Presenter
{
  public:
    virtual ~Presenter() = default;
    virtual gfx::ExternalTarget* getRenderTarget() = 0;
    virtual void configure(bool tiled, uint32_t tileCount) = 0;
};

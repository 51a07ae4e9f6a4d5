#pragma once

#include "Resource.h"

#include <cstdint>

struct ImageData;

namespace ts
{

class ResourceRegistry;
class ResourcePool;
class PoolImage;
struct PoolImageView;

// A named texture over a pool image; the pool owns the image and its views.
class Texture : public Resource
{
  public:
    explicit Texture(ResourceRegistry* registry);

    void queueDestroy() override;

    void createImage(ResourcePool* pool, uint32_t kind, uint32_t width, uint32_t height, uint32_t depth,
                     uint32_t format, uint32_t mips, uint32_t layers, uint32_t usage);
    void setImage(PoolImage* image);
    // Level (m, l) is levels[m * layerCount + l]; ~0 counts take the image's own mip or layer count.
    void upload(const ImageData* const* levels, uint32_t mipCount, uint32_t layerCount);
    PoolImageView* createImageView();

    PoolImage* getImage() const { return image; }
    ResourceRegistry* getRegistry() const { return registry; }

  private:
    PoolImage* image = nullptr;
    ResourceRegistry* registry;
};

} // namespace ts

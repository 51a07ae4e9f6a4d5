/*
 * A texture resource over an image that a resource pool makes or that is handed in. Uploads and
 * views go to that image, and destruction is queued with the registry.
 */
#include "Texture.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"

namespace ts
{

Texture::Texture(ResourceRegistry* registry_) : registry(registry_) {}

void Texture::queueDestroy()
{
    registry->queueDestroy(this);
}

void Texture::createImage(ResourcePool* pool, uint32_t kind, uint32_t width, uint32_t height, uint32_t depth,
                          uint32_t format, uint32_t mips, uint32_t layers, uint32_t usage)
{
    image = pool->createImage(kind, width, height, depth, format, mips, layers, usage);
}

void Texture::setImage(PoolImage* image_)
{
    image = image_;
}

void Texture::upload(const ImageData* const* levels, uint32_t mipCount, uint32_t layerCount)
{
    // Counts of ~0 take the image's own mip or layer count; an image must already be set.
    if (mipCount == ~0u)
        mipCount = image->getMips();
    if (layerCount == ~0u)
        layerCount = image->getLayers();
    image->upload(mipCount, layerCount, levels);
}

PoolImageView* Texture::createImageView()
{
    return image->createView();
}

} // namespace ts

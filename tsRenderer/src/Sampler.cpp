#include "Sampler.h"

#include "ResourceRegistry.h"

namespace ts
{

Sampler::Sampler(ResourceRegistry* registry_, const gfx::SamplerDesc& desc)
    : description(desc), device(registry_->getDevice()), registry(registry_)
{
    gfx::SamplerDesc deviceDesc = desc;
    // Anisotropy 0 means the device has none to give: filter without it.
    if (deviceDesc.anisotropyEnable && deviceDesc.maxAnisotropy == 0.0f)
        deviceDesc.anisotropyEnable = false;
    sampler = gfx::createSampler(device, &deviceDesc);
}

Sampler::~Sampler()
{
    gfx::destroySampler(device, sampler);
}

void Sampler::queueDestroy()
{
    registry->queueDestroy(this);
}

} // namespace ts

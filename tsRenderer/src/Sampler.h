/*
 * A sampler resource that keeps the device sampler made from its description; its destruction is
 * queued with the registry.
 */
#pragma once

#include "Resource.h"
#include "gfx/Gfx.h"

namespace ts
{

class ResourceRegistry;

class Sampler : public Resource
{
  public:
    Sampler(ResourceRegistry* registry, const gfx::SamplerDesc& desc);
    ~Sampler() override;

    void queueDestroy() override;

    gfx::Sampler* getSampler() const { return sampler; }
    const gfx::SamplerDesc& getDescription() const { return description; }

  private:
    // Kept as passed in, even when the constructor turned anisotropy off for the device.
    gfx::SamplerDesc description;
    gfx::Sampler* sampler;
    gfx::Device* device;
    ResourceRegistry* registry;
};

} // namespace ts

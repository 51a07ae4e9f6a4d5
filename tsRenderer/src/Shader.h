#pragma once

#include "Resource.h"
#include "gfx/Gfx.h"

#include <cstdint>

namespace ts
{

class ResourceRegistry;

// One shader module made from SPIR-V code.
class Shader : public Resource
{
  public:
    Shader(ResourceRegistry* registry, uint64_t codeSize, const uint32_t* code);
    ~Shader() override;

    void queueDestroy() override;

    gfx::ShaderModule* getModule() const { return module; }

  private:
    gfx::ShaderModule* module;
    gfx::Device* device;
    ResourceRegistry* registry;
};

} // namespace ts

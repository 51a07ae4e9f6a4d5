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
    // Bit i set when the module writes an output at location i (a fragment shader's colour
    // attachment i); read from the SPIR-V, locations 0 to 31.
    uint32_t getOutputLocations() const { return outputLocations; }

  private:
    gfx::ShaderModule* module;
    uint32_t outputLocations = 0;
    gfx::Device* device;
    ResourceRegistry* registry;
};

} // namespace ts

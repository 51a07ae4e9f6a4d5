#include "Shader.h"

#include "ResourceRegistry.h"
#include "gfx/Gfx.h"

namespace ts
{

Shader::Shader(ResourceRegistry* registry_, uint64_t codeSize, const uint32_t* code)
    : device(registry_->getDevice()), registry(registry_)
{
    module = gfx::createShaderModule(device, codeSize, code);
}

Shader::~Shader()
{
    gfx::destroyShaderModule(device, module);
}

void Shader::queueDestroy()
{
    registry->queueDestroy(this);
}

} // namespace ts

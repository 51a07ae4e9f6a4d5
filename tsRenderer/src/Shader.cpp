/*
 * Makes a shader module from SPIR-V and scans the same words for the locations of the output
 * variables the module declares, kept as a bit mask.
 */
#include "Shader.h"

#include "ResourceRegistry.h"
#include "gfx/Gfx.h"

#include <unordered_map>
#include <vector>

namespace ts
{

namespace
{

// The locations of the module's output variables (OpVariable of storage class Output decorated with
// a Location); built-in outputs have none.
uint32_t outputLocationBits(uint64_t codeSize, const uint32_t* code)
{
    constexpr uint32_t opDecorate = 71, opVariable = 59, decorationLocation = 30, storageOutput = 3;
    const uint64_t words = codeSize / 4;
    std::unordered_map<uint32_t, uint32_t> locations;
    std::vector<uint32_t> outputs;
    // Instructions start after the five-word SPIR-V header. Each first word holds the word count
    // in its high 16 bits and the opcode in its low 16.
    for (uint64_t at = 5; at < words;)
    {
        const uint32_t count = code[at] >> 16, opcode = code[at] & 0xffffu;
        // A zero count, or one running past the end, stops the scan so every read stays inside the
        // code.
        if (count == 0 || at + count > words)
            break;
        if (opcode == opDecorate && count >= 4 && code[at + 2] == decorationLocation)
            locations[code[at + 1]] = code[at + 3];
        if (opcode == opVariable && count >= 4 && code[at + 3] == storageOutput)
            outputs.push_back(code[at + 2]);
        at += count;
    }
    uint32_t bits = 0;
    for (uint32_t id : outputs)
    {
        auto it = locations.find(id);
        // Locations 32 and above do not fit the mask and are dropped. An output at location 2 sets
        // bit 2, giving 4.
        if (it != locations.end() && it->second < 32)
            bits |= 1u << it->second;
    }
    return bits;
}

} // namespace

Shader::Shader(ResourceRegistry* registry_, uint64_t codeSize, const uint32_t* code)
    : device(registry_->getDevice()), registry(registry_)
{
    module = gfx::createShaderModule(device, codeSize, code);
    outputLocations = outputLocationBits(codeSize, code);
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

#pragma once

// SPIR-V from a package is outside input like the rest of it: drivers take a module as valid without
// looking, and a flipped bit in one can crash them. Every module is held to the rules of Vulkan 1.0,
// the environment both runners compile for (the OpenGL runner translates the same modules).

#include <cstddef>
#include <cstdint>
#include <string>

namespace ts
{

// Empty for a valid module; otherwise SPIRV-Tools' validator message. Safe to call from several
// threads at once.
std::string validateSpirv(const uint32_t* words, size_t wordCount);

} // namespace ts

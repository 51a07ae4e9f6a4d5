#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Numbers the application hands a render pipeline at construction; a pipeline uses its own value
// for a key that is absent.
using PipelineSettings = std::unordered_map<std::string, uint32_t>;

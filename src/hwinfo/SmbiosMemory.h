#pragma once

#include "hwinfo/SystemFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwinfo
{

// A populated memory slot as the firmware's SMBIOS "memory device" record (type 17) describes it.
struct MemoryModule
{
    std::string slot;
    std::string type;
    uint64_t sizeMegabytes = 0;
    uint32_t speed = 0;            // MT/s the module is made for, 0 when the firmware does not say
    uint32_t configuredSpeed = 0;  // MT/s it runs at, 0 when the firmware does not say
};

// The populated slots of the records the kernel exposes (usually to root only); empty when none
// can be read.
std::vector<MemoryModule> readMemoryModules(const SystemFiles& files);

// One raw type-17 record; nothing when the slot is empty or the record is cut short.
std::optional<MemoryModule> parseMemoryDevice(std::string_view record);

} // namespace hwinfo

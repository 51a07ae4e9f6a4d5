#pragma once

#include "hwinfo/SystemFiles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hwinfo
{

// Facts every sysfs device folder offers in the same way.
// The kernel's hardware id ("pci:v00008086d000015BC..."), the id drivers are matched by.
std::string hardwareId(const SystemFiles& files, const std::string& device);
// The name of the kernel driver bound to the device ("e1000e").
std::string driverName(const SystemFiles& files, const std::string& device);
// The version its kernel module states; "" when the module states none.
std::string driverVersion(const SystemFiles& files, const std::string& device);

// Sizes as the report writes them: "512 MBytes", "16 GBytes", "15.6 GBytes".
std::string megabytesText(uint64_t megabytes);
std::string sizeText(uint64_t megabytes);
// "%.1f MHz" of a kilohertz count.
std::string megahertzText(uint64_t kilohertz);
// An unsigned decimal of the text, or 0 for anything else.
uint64_t toUnsigned(std::string_view text);

} // namespace hwinfo

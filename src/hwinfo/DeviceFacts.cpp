/*
 * Helpers that read per-device sysfs facts through SystemFiles and format sizes, clock rates and
 * numbers the way the report writes them.
 */
#include "hwinfo/DeviceFacts.h"

#include <charconv>
#include <cstdio>

namespace hwinfo
{

std::string hardwareId(const SystemFiles& files, const std::string& device)
{
    return files.text(device + "/modalias");
}

std::string driverName(const SystemFiles& files, const std::string& device)
{
    return files.linkName(device + "/driver");
}

std::string driverVersion(const SystemFiles& files, const std::string& device)
{
    const std::string module = files.linkName(device + "/driver/module");
    // Without a module link there is no version file to read, so empty text is returned.
    return module.empty() ? std::string() : files.text("sys/module/" + module + "/version");
}

std::string megabytesText(uint64_t megabytes)
{
    return std::to_string(megabytes) + " MBytes";
}

std::string sizeText(uint64_t megabytes)
{
    if (megabytes < 1024)
        return megabytesText(megabytes);
    // Whole gigabytes print without decimals: 16384 gives "16 GBytes", 15974 gives "15.6 GBytes",
    // and 512 stays "512 MBytes".
    if (megabytes % 1024 == 0)
        return std::to_string(megabytes / 1024) + " GBytes";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GBytes", static_cast<double>(megabytes) / 1024.0);
    return text;
}

std::string megahertzText(uint64_t kilohertz)
{
    char text[32];
    // 3600000 kHz gives "3600.0 MHz".
    std::snprintf(text, sizeof text, "%.1f MHz", static_cast<double>(kilohertz) / 1000.0);
    return text;
}

uint64_t toUnsigned(std::string_view text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only text that is a number up to its last character counts: "42" gives 42, while "42\n",
    // "-1", "" or a value past 64 bits give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace hwinfo

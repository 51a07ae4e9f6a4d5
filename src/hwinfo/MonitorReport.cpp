/*
 * Adds a MONITOR element with one node per display connector whose edid file holds a valid EDID
 * block, named after the monitor's name descriptor or else the connector. describeMonitors walks
 * the DRM connectors, and isEdid checks the length, header and checksum. describeMonitor reads the
 * fixed fields of the first 128-byte block and the 18-byte descriptors that descriptorText and
 * rangeLimits find. Extension blocks are never read.
 */
#include "hwinfo/ReportSections.h"

#include <cstdio>

namespace hwinfo
{

namespace
{

constexpr size_t edidSize = 128;

unsigned byteAt(std::string_view edid, size_t offset)
{
    // Casting through unsigned char keeps bytes of 0x80 and above from turning negative where char
    // is signed.
    return static_cast<unsigned char>(edid[offset]);
}

bool isEdid(std::string_view edid)
{
    static constexpr unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // Shorter data is refused before any offset is read, so the readers below can index up to 127
    // without further checks.
    if (edid.size() < edidSize)
        return false;
    unsigned sum = 0;
    for (size_t i = 0; i < edidSize; ++i)
        sum += byteAt(edid, i);
    return std::string_view(edid.data(), 8) == std::string_view(reinterpret_cast<const char*>(header), 8) &&
           sum % 256 == 0;
}

// Text of the first display descriptor with the tag (0xFC name, 0xFF serial), ended by a line feed.
std::string descriptorText(std::string_view edid, unsigned tag)
{
    // The four descriptors start at 54, 72, 90 and 108. A descriptor whose first two bytes are
    // zero holds its tag in byte 3 and up to 13 bytes of text from byte 5.
    for (size_t at = 54; at + 18 <= edidSize; at += 18)
    {
        if (byteAt(edid, at) != 0 || byteAt(edid, at + 1) != 0 || byteAt(edid, at + 3) != tag)
            continue;
        std::string text(edid.substr(at + 5, 13));
        if (const size_t end = text.find('\n'); end != std::string::npos)
            text.resize(end);
        std::string printable;
        for (char ch : text)
            if (ch >= 0x20 && ch < 0x7F)
                printable += ch;
        return trim(printable);
    }
    return {};
}

// The returned pointer points into the caller's edid data and stays valid only while that string
// lives.
const unsigned char* rangeLimits(std::string_view edid)
{
    for (size_t at = 54; at + 18 <= edidSize; at += 18)
        if (byteAt(edid, at) == 0 && byteAt(edid, at + 1) == 0 && byteAt(edid, at + 3) == 0xFD)
            return reinterpret_cast<const unsigned char*>(edid.data() + at);
    return nullptr;
}

std::string format(const char* pattern, unsigned a, unsigned b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void describeMonitor(ReportNode monitors, const std::string& connector, std::string_view edid)
{
    const std::string name = descriptorText(edid, 0xFC);
    ReportNode node = monitors.subNode(name.empty() ? connector : name);
    node.property("Monitor Name", name);

    std::string serial = descriptorText(edid, 0xFF);
    // Bytes 12 to 15 are read little-endian. The number is used only when there is no serial text
    // descriptor and the number is not zero.
    const unsigned serialNumber = byteAt(edid, 12) | byteAt(edid, 13) << 8 | byteAt(edid, 14) << 16 |
                                  static_cast<unsigned>(byteAt(edid, 15)) << 24;
    if (serial.empty() && serialNumber != 0)
        serial = std::to_string(serialNumber);
    node.property("Serial Number", serial);

    // Example: byte 17 of 30 gives 2020. Week 0xFF marks a model year, and weeks outside 1 to 54
    // leave only the year.
    const unsigned week = byteAt(edid, 16), year = 1990 + byteAt(edid, 17);
    if (week == 0xFF)
        node.property("Date Of Manufacture", format("Model Year %u", year));
    else if (week >= 1 && week <= 54)
        node.property("Date Of Manufacture", format("Week %u, %u", week, year));
    else
        node.property("Date Of Manufacture", format("%u", year));

    // The maker code is three 5-bit letters, each added to '@' so that 1 becomes 'A': 0x0421 gives
    // "AAA". The product code is little-endian, so bytes 0x34 0x12 give "1234".
    const unsigned maker = byteAt(edid, 8) << 8 | byteAt(edid, 9);
    const char letters[4] = {static_cast<char>('@' + (maker >> 10 & 31)), static_cast<char>('@' + (maker >> 5 & 31)),
                             static_cast<char>('@' + (maker & 31)), 0};
    const unsigned product = byteAt(edid, 10) | byteAt(edid, 11) << 8;
    node.property("Monitor Hardware ID", std::string(letters) + format("%04X", product));

    if (byteAt(edid, 22))
        node.property("Max. Vertical Size", format("%u cm", byteAt(edid, 22)));
    if (byteAt(edid, 21))
        node.property("Max. Horizontal Size", format("%u cm", byteAt(edid, 21)));
    if (const unsigned char* range = rangeLimits(edid))
    {
        // Rates above 255 are stored less 255, told by the flags in byte 4.
        const unsigned flags = range[4];
        // Example: flags 0x02 with byte 6 of 5 give a vertical maximum of 260 Hz. The minimum gets
        // the offset only when both low bits are set.
        const unsigned verticalMax = range[6] + (flags & 0x02 ? 255u : 0u);
        const unsigned verticalMin = range[5] + ((flags & 0x03) == 0x03 ? 255u : 0u);
        const unsigned horizontalMax = range[8] + (flags & 0x08 ? 255u : 0u);
        const unsigned horizontalMin = range[7] + ((flags & 0x0C) == 0x0C ? 255u : 0u);
        node.property("Vertical Frequency", format("%u - %u Hz", verticalMin, verticalMax));
        node.property("Horizontal Frequency", format("%u - %u kHz", horizontalMin, horizontalMax));
        if (range[9])
            node.property("Maximum Pixel Clock", format("%u MHz", range[9] * 10u));
    }

    const bool digital = byteAt(edid, 20) & 0x80;
    node.property("Input Signal", digital ? "Digital" : "Analog");
    const unsigned colour = byteAt(edid, 24) >> 3 & 3;
    static const char* const analogTypes[4] = {"Monochrome", "RGB color", "Non-RGB color", ""};
    static const char* const digitalTypes[4] = {"RGB 4:4:4", "RGB 4:4:4 + YCrCb 4:4:4", "RGB 4:4:4 + YCrCb 4:2:2",
                                                "RGB 4:4:4 + YCrCb 4:4:4 + YCrCb 4:2:2"};
    const bool edid14 = byteAt(edid, 18) == 1 && byteAt(edid, 19) >= 4;
    // The digital colour names apply only to EDID version 1 revision 4 or later. Other blocks use
    // the analog names even for a digital input.
    node.property("Display Type", digital && edid14 ? digitalTypes[colour] : analogTypes[colour]);
    if (byteAt(edid, 23) != 0xFF)
        node.property("Gamma Factor", format("%u.%02u", (byteAt(edid, 23) + 100) / 100, (byteAt(edid, 23) + 100) % 100));
}

} // namespace

void describeMonitors(ReportNode subNodes, const SystemFiles& files)
{
    if (!files.exists("sys/class/drm"))
        return;
    ReportNode monitors = subNodes.element("MONITOR");
    // The MONITOR element stays even when no connector yields a valid EDID.
    for (const std::string& connector : files.list("sys/class/drm"))
    {
        // Connectors are "card0-HDMI-A-1"; "card0" and "renderD128" are the devices themselves.
        if (connector.rfind("card", 0) != 0 || connector.find('-') == std::string::npos)
            continue;
        const std::optional<std::string> edid = files.read("sys/class/drm/" + connector + "/edid");
        if (edid && isEdid(*edid))
            describeMonitor(monitors, connector, *edid);
    }
}

} // namespace hwinfo

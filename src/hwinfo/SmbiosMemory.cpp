/*
 * Reads the SMBIOS memory device records (type 17) that the kernel exposes as raw files under
 * sys/firmware/dmi/entries, and turns each populated slot into a MemoryModule. readMemoryModules
 * picks the entries whose names begin with "17-", reads each raw file through SystemFiles and
 * hands it to parseMemoryDevice. That function reads little-endian fields at fixed offsets of the
 * formatted part and looks up the locator string in the text area that follows it. Records that
 * are too short, empty or of unknown size are skipped rather than filled with guesses.
 */
#include "hwinfo/SmbiosMemory.h"

namespace hwinfo
{

namespace
{

// Assembles size bytes from offset on, least significant first; for bytes 0x00 0x20 it gives
// 0x2000 = 8192. Callers must keep offset + size within bytes, because nothing is checked here.
uint32_t little(std::string_view bytes, size_t offset, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

// String n (from 1) of the text area after the record's formatted part.
std::string recordString(std::string_view record, size_t formattedLength, unsigned index)
{
    // Index 0 means the record has no string for this field.
    if (index == 0)
        return {};
    // The strings follow the formatted part as zero-terminated texts, counted from 1, and an empty
    // one ends the area. With the area "A\0B\0\0", index 2 gives "B" and index 3 gives "".
    size_t at = formattedLength;
    for (unsigned n = 1; at < record.size(); ++n)
    {
        const size_t end = record.find('\0', at);
        const std::string_view text = record.substr(at, end == std::string_view::npos ? record.size() - at : end - at);
        if (text.empty())
            return {};  // the double zero that ends the text area
        if (n == index)
            return trim(text);
        if (end == std::string_view::npos)
            return {};
        at = end + 1;
    }
    return {};
}

const char* memoryTypeName(unsigned code)
{
    switch (code)
    {
    case 0x03: return "DRAM";
    case 0x0F: return "SDRAM";
    case 0x12: return "DDR";
    case 0x13: return "DDR2";
    case 0x14: return "DDR2 FB-DIMM";
    case 0x18: return "DDR3";
    case 0x1A: return "DDR4";
    case 0x1B: return "LPDDR";
    case 0x1C: return "LPDDR2";
    case 0x1D: return "LPDDR3";
    case 0x1E: return "LPDDR4";
    case 0x20: return "HBM";
    case 0x21: return "HBM2";
    case 0x22: return "DDR5";
    case 0x23: return "LPDDR5";
    case 0x24: return "HBM3";
    default: return "";  // "Other", "Unknown" and rarities are left out
    }
}

} // namespace

std::optional<MemoryModule> parseMemoryDevice(std::string_view record)
{
    constexpr size_t sizeOffset = 0x0C, locatorOffset = 0x10, typeOffset = 0x12, speedOffset = 0x15;
    constexpr size_t extendedSizeOffset = 0x1C, configuredSpeedOffset = 0x20, extendedSpeedOffset = 0x54;
    constexpr size_t extendedConfiguredSpeedOffset = 0x58;
    if (record.size() < 4 || static_cast<unsigned char>(record[0]) != 17)
        return std::nullopt;
    const size_t length = static_cast<unsigned char>(record[1]);
    // The type byte at 0x12 is the last field that is always read, so the formatted length must
    // reach it and must not exceed the bytes actually read.
    if (length < typeOffset + 1 || length > record.size())
        return std::nullopt;
    const std::string_view formatted = record.substr(0, length);

    MemoryModule module;
    const uint32_t size = little(formatted, sizeOffset, 2);
    if (size == 0 || size == 0xFFFF)
        return std::nullopt;  // an empty slot, or one of unknown size
    // 0x7FFF sends the size to the 32-bit extended field at 0x1C, in megabytes, with bit 31 masked
    // off.
    if (size == 0x7FFF)
    {
        if (length < extendedSizeOffset + 4)
            return std::nullopt;
        module.sizeMegabytes = little(formatted, extendedSizeOffset, 4) & 0x7FFFFFFFu;
    }
    else
        module.sizeMegabytes = size & 0x8000 ? (size & 0x7FFF) / 1024 : size;

    module.slot = recordString(record, length, static_cast<unsigned char>(formatted[locatorOffset]));
    // A code outside memoryTypeName's table gives an empty type.
    module.type = memoryTypeName(static_cast<unsigned char>(formatted[typeOffset]));
    // 0xFFFF sends to the 32-bit field of newer records.
    const auto speedAt = [&](size_t offset, size_t extendedOffset) -> uint32_t {
        // A record too short for the field gives 0, the "not said" value of MemoryModule. So does
        // 0xFFFF in a record without the extended field.
        if (length < offset + 2)
            return 0;
        const uint32_t speed = little(formatted, offset, 2);
        if (speed != 0xFFFF)
            return speed;
        return length >= extendedOffset + 4 ? little(formatted, extendedOffset, 4) : 0;
    };
    module.speed = speedAt(speedOffset, extendedSpeedOffset);
    module.configuredSpeed = speedAt(configuredSpeedOffset, extendedConfiguredSpeedOffset);
    return module;
}

std::vector<MemoryModule> readMemoryModules(const SystemFiles& files)
{
    std::vector<MemoryModule> modules;
    const std::string folder = "sys/firmware/dmi/entries";
    for (const std::string& entry : files.list(folder))
    {
        // rfind at position 0 tests for a prefix: "17-0" matches and "117-0" does not.
        if (entry.rfind("17-", 0) != 0)
            continue;
        const std::optional<std::string> record = files.read(folder + "/" + entry + "/raw");
        // A record that cannot be read is skipped, so the list may be empty when the files need
        // more rights than the process has.
        if (!record)
            continue;
        if (std::optional<MemoryModule> module = parseMemoryDevice(*record))
            modules.push_back(std::move(*module));
    }
    return modules;
}

} // namespace hwinfo

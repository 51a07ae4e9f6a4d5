/*
 * Tests hwinfo::parseMemoryDevice on memory device records built byte by byte. record lays out a
 * formatted area of a chosen length, with the type and length bytes at its head and little-endian
 * fields at fixed offsets, followed by the string area, so each case can shorten the record,
 * change one field or damage the strings. The tests check which records count as a populated slot,
 * how size, type and both speed fields are taken, and that the slot name survives a broken string
 * area.
 */
#include "hwinfo/SmbiosMemory.h"

#include <gtest/gtest.h>

namespace
{

// A memory device record: formatted part of the given length, then the strings.
std::string record(size_t length, uint16_t size, uint8_t type, uint16_t speed, uint32_t extendedSize = 0,
                   const std::string& strings = std::string("DIMM 0\0BANK 0\0\0", 15))
{
    std::string bytes(length, '\0');
    bytes[0] = 17;
    bytes[1] = static_cast<char>(length);
    // Writes count bytes of value low byte first and drops any byte at or past length, so a short
    // record simply lacks the later fields instead of growing.
    const auto put = [&](size_t offset, uint32_t value, size_t count) {
        for (size_t i = 0; i < count && offset + i < length; ++i)
            bytes[offset + i] = static_cast<char>(value >> (8 * i));
    };
    put(0x0C, size, 2);
    // The slot name comes from the string that the index at 0x10 selects: 1 gives the first
    // string, "DIMM 0", which every populated case expects, and the slot test sets 9 to point past
    // the strings.
    bytes[0x10] = 1;
    bytes[0x11] = 2;
    put(0x12, type, 1);
    put(0x15, speed, 2);
    put(0x1C, extendedSize, 4);
    // The default strings are two names, each ended by a zero, plus the zero that closes the area;
    // the explicit length 15 keeps the embedded zeros that a plain literal would cut at the first.
    return bytes + strings;
}

TEST(SmbiosMemory, ReadsPopulatedSlotsAndRefusesTheRest)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool populated;
        uint64_t megabytes;
        const char* type;
        uint32_t speed;
    };
    // Worked cases: 0x8000 | 0x4000 has the top bit set, so the remaining 0x4000 is read in
    // kilobytes, 16384 KB = 16 MB. 0x7FFF sends the size to the four-byte field at 0x1C, giving
    // 65536, and a 0x1A-byte record that cuts that field off is refused. A size of 0 or 0xFFFF and
    // a length byte beyond the given data are refused too; an unknown type reads as "" and speed
    // 0xFFFF as 0.
    const Case cases[] = {
        {"megabytes", record(0x28, 16384, 0x1A, 3200), true, 16384, "DDR4", 3200},
        {"kilobyte unit", record(0x28, 0x8000 | 0x4000, 0x18, 1600), true, 16, "DDR3", 1600},
        {"extended size", record(0x28, 0x7FFF, 0x22, 4800, 65536), true, 65536, "DDR5", 4800},
        {"extended size cut off", record(0x1A, 0x7FFF, 0x22, 4800), false, 0, "", 0},
        {"unknown type and speed", record(0x28, 4096, 0x02, 0xFFFF), true, 4096, "", 0},
        {"no speed field (old firmware)", record(0x15, 2048, 0x12, 0), true, 2048, "DDR", 0},
        {"empty slot", record(0x28, 0, 0x1A, 0), false, 0, "", 0},
        {"size unknown", record(0x28, 0xFFFF, 0x1A, 0), false, 0, "", 0},
        {"length beyond the data", record(0x28, 8192, 0x1A, 0).substr(0, 0x20), false, 0, "", 0},
        {"other record type", std::string("\x10\x17\0\0", 4) + std::string(0x20, '\0'), false, 0, "", 0},
        {"nothing", "", false, 0, "", 0},
    };
    for (const Case& c : cases)
    {
        const std::optional<hwinfo::MemoryModule> module = hwinfo::parseMemoryDevice(c.bytes);
        ASSERT_EQ(module.has_value(), c.populated) << c.what;
        if (!module)
            continue;
        EXPECT_EQ(module->sizeMegabytes, c.megabytes) << c.what;
        EXPECT_EQ(module->type, c.type) << c.what;
        EXPECT_EQ(module->speed, c.speed) << c.what;
        EXPECT_EQ(module->slot, "DIMM 0") << c.what;
    }
}

TEST(SmbiosMemory, ConfiguredSpeedFromTheShortOrTheLongField)
{
    // The short field goes at 0x20 and the long one at 0x58, each only where it fits in the
    // record. The long field is used only when the short one holds 0xFFFF and the record reaches
    // far enough to hold it.
    const auto configured = [](size_t length, uint16_t shortField, uint32_t longField) {
        std::string bytes = record(length, 8192, 0x22, 4800);
        for (size_t i = 0; i < 2 && 0x20 + i < length; ++i)
            bytes[0x20 + i] = static_cast<char>(shortField >> (8 * i));
        for (size_t i = 0; i < 4 && 0x58 + i < length; ++i)
            bytes[0x58 + i] = static_cast<char>(longField >> (8 * i));
        return hwinfo::parseMemoryDevice(bytes)->configuredSpeed;
    };
    EXPECT_EQ(configured(0x22, 4400, 0), 4400u);
    EXPECT_EQ(configured(0x5C, 0xFFFF, 8800), 8800u);
    EXPECT_EQ(configured(0x28, 0xFFFF, 8800), 0u);  // the long field is not in this record
    EXPECT_EQ(configured(0x20, 4400, 0), 0u);       // nor the short one in this
}

TEST(SmbiosMemory, SlotNameSurvivesABrokenTextArea)
{
    // The strings end without their closing zeros, or the index points past them.
    const std::string cut = record(0x28, 1024, 0x1A, 0, 0, "DIMM");
    EXPECT_EQ(hwinfo::parseMemoryDevice(cut)->slot, "DIMM");
    std::string pastEnd = record(0x28, 1024, 0x1A, 0);
    pastEnd[0x10] = 9;
    EXPECT_EQ(hwinfo::parseMemoryDevice(pastEnd)->slot, "");
}

} // namespace

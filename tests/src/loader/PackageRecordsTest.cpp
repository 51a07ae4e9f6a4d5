// The shared record definitions put every field where the file format has it.

#include "loader/PackageRecords.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ts;

namespace
{

template <class Record> std::vector<uint8_t> encoded(const Record& record)
{
    // The buffer is exactly one encoded record, Record::kSize bytes.
    std::vector<uint8_t> bytes(Record::kSize);
    encodeRecord(record, bytes.data());
    return bytes;
}

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at)
{
    // Little-endian read. The top byte is cast first so shifting it by 24 does not overflow a
    // signed int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

TEST(PackageRecords, FieldsSitAtTheirFileOffsets)
{
    PackageHeader header;
    // Section 15's entry starts at 15 * 16 = 240. Its 64-bit offset is written low byte first, so
    // 0x88 lands at 240 and 0x11 at 247, with the size at 248 and the flags at 256.
    header.sections[15] = {0x1122334455667788ull, 7};
    header.flags = 9;
    const auto h = encoded(header);
    EXPECT_EQ(h[240], 0x88);
    EXPECT_EQ(h[247], 0x11);
    EXPECT_EQ(u32At(h, 248), 7u);
    EXPECT_EQ(u32At(h, 256), 9u);

    SamplerBlockHeader sampler;
    sampler.maxAnisotropy = 2.f;
    sampler.anisotropyEnable = 1;
    sampler.compareEnable = 1;
    sampler.compareOp = 5;
    sampler.borderColor = 4;
    const auto s = encoded(sampler);
    // 0x40000000 is the bit pattern of 2.0f.
    EXPECT_EQ(u32At(s, 28), 0x40000000u);
    EXPECT_EQ(s[44], 1);
    EXPECT_EQ(s[45], 1);
    EXPECT_EQ(u32At(s, 48), 5u);
    EXPECT_EQ(u32At(s, 52), 4u);

    CameraBlockHeader camera;
    camera.targetNodeIndex = 3;
    camera.isCurrent = 1;
    const auto c = encoded(camera);
    // The first word is the block's size, 32 bytes for a camera, even though no field was set for
    // it.
    EXPECT_EQ(u32At(c, 0), 32u);
    EXPECT_EQ(u32At(c, 24), 3u);
    EXPECT_EQ(c[28], 1);

    AnimationClipHeader clip;
    // The 64-bit node index splits into low word 2 at byte 0 and high word 1 at byte 4.
    clip.nodeIndex = 0x100000002ull;
    clip.positionKeyCount = -1;
    clip.scaleKeyCount = 6;
    const auto a = encoded(clip);
    EXPECT_EQ(u32At(a, 0), 2u);
    EXPECT_EQ(u32At(a, 4), 1u);
    // -1 is stored as 0xFFFFFFFF.
    EXPECT_EQ(u32At(a, 16), 0xFFFFFFFFu);
    EXPECT_EQ(u32At(a, 24), 6u);

    TimelineEventRecord event;
    event.eventType = 4;
    event.to[3] = 1.f;
    const auto e = encoded(event);
    EXPECT_EQ(u32At(e, 0), 52u);
    EXPECT_EQ(u32At(e, 16), 4u);
    // to[3] is at byte 48, and 0x3F800000 is the bit pattern of 1.0f.
    EXPECT_EQ(u32At(e, 48), 0x3F800000u);

    // Decoding gives back what was encoded, signed fields included.
    const AnimationClipHeader back = decodeRecord<AnimationClipHeader>(a.data());
    EXPECT_EQ(back.nodeIndex, clip.nodeIndex);
    EXPECT_EQ(back.positionKeyCount, -1);
}

} // namespace

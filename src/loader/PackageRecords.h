/*
 * Lays out every record of the scene package and the machinery that moves records between bytes
 * and fields. Each record's visit() passes its fields, in file order, to whatever functor it is
 * given. RecordSizeCounter adds up their widths, RecordDecoder fills them from little-endian
 * bytes, and RecordEncoder writes them back out, with decodeRecord and encodeRecord as the entry
 * points. Neither codec checks bounds, so the caller must supply at least kSize bytes. The
 * static_asserts at the end compare each record's visited width with its declared kSize at compile
 * time.
 */
#pragma once

// The scene package's on-disk records, shared by the reader and the package writer.
//
// A package is little-endian and its records are packed, so no record is ever read or written
// through a C++ struct's memory: each record lists its fields once, in file order, in visit(),
// and the byte codecs below walk that list. Reader and writer therefore cannot disagree on a layout.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ts
{

// Each enumerator is also the index of its descriptor in PackageHeader::sections, so the values
// must stay dense from 0 to kPackageSectionCount - 1.
enum class PackageSection : uint32_t
{
    Textures = 0,
    LayeredTextures = 1,
    Shaders = 2,
    VertexLayouts = 3,
    Meshes = 4,
    Effects = 5,
    MaterialBindings = 6,
    Materials = 7,
    Samplers = 8,
    NameLinks = 9,
    SceneNodes = 10,
    Cameras = 11,
    Lights = 12,
    Timeline = 13,
    NodeAnimations = 14,
    Strings = 15,
};

// Equals Strings + 1 and sizes PackageHeader::sections. Adding a section means raising it, which
// also grows PackageHeader::kSize by 16 bytes.
constexpr uint32_t kPackageSectionCount = 16;
// Marks an absent index in fields such as EffectBlockHeader::vertexLayoutIndex,
// MaterialBlockHeader::nameIndex and CameraBlockHeader::targetNodeIndex, whose defaults use it.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr uint32_t kMaxStringLength = 256;
// The scene graph is walked recursively every frame: a deeper hierarchy would run out of stack.
constexpr uint32_t kMaxNodeDepth = 1024;

const char* packageSectionName(PackageSection section);

// Walks a record's fields and adds up their encoded sizes (compile-time layout check).
struct RecordSizeCounter
{
    // Running total in bytes. Widths come from the file format, not from sizeof, so struct padding
    // never affects it.
    size_t size = 0;
    constexpr void operator()(uint8_t&) { size += 1; }
    constexpr void operator()(uint32_t&) { size += 4; }
    constexpr void operator()(int32_t&) { size += 4; }
    constexpr void operator()(uint64_t&) { size += 8; }
    constexpr void operator()(float&) { size += 4; }
    // Arrays count as their elements, so a float[3] adds 12 and a uint8_t[2] adds 2.
    template <class T, size_t N> constexpr void operator()(T (&values)[N])
    {
        for (T& value : values)
            (*this)(value);
    }
};

// Runs a default-built record through RecordSizeCounter. Because the whole walk is constexpr,
// static_assert can check a layout without reading any file.
template <class Record> constexpr size_t encodedSize()
{
    Record record{};
    RecordSizeCounter counter;
    record.visit(counter);
    return counter.size;
}

// Reads little-endian fields from a byte range the caller has already checked to be large enough.
class RecordDecoder
{
  public:
    explicit RecordDecoder(const uint8_t* bytes) : m_bytes(bytes) {}

    // A single byte needs no byte order, so it is copied directly and the cursor moves on by one.
    void operator()(uint8_t& value) { value = *m_bytes++; }
    void operator()(uint32_t& value) { value = static_cast<uint32_t>(take(4)); }
    // Goes through uint32_t so the 32 raw bits become the signed value by two's complement; for
    // example, bytes FF FF FF FF decode to -1.
    void operator()(int32_t& value) { value = static_cast<int32_t>(static_cast<uint32_t>(take(4))); }
    void operator()(uint64_t& value) { value = take(8); }
    // The four bytes are first reassembled as an integer and then reinterpreted bit for bit, so a
    // float keeps its exact bits whatever the host byte order.
    void operator()(float& value) { value = std::bit_cast<float>(static_cast<uint32_t>(take(4))); }
    // Walks arrays element by element, exactly as the counter does, so an array field consumes the
    // bytes the counter charged for it.
    template <class T, size_t N> void operator()(T (&values)[N])
    {
        for (T& value : values)
            (*this)(value);
    }

  private:
    // Assembles count bytes, least significant first, then moves the cursor past them; for
    // example, bytes 01 02 00 00 give 0x0201, which is 513.
    uint64_t take(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<uint64_t>(m_bytes[i]) << (8 * i);
        m_bytes += count;
        return value;
    }
    const uint8_t* m_bytes;
};

// Writes little-endian fields into a byte range the caller has sized with encodedSize().
class RecordEncoder
{
  public:
    explicit RecordEncoder(uint8_t* bytes) : m_bytes(bytes) {}

    // Fields arrive as const references, and the encoder only reads them. This is what lets
    // encodeRecord call the non-const visit() on a const record.
    void operator()(const uint8_t& value) { *m_bytes++ = value; }
    void operator()(const uint32_t& value) { put(value, 4); }
    void operator()(const int32_t& value) { put(static_cast<uint32_t>(value), 4); }
    void operator()(const uint64_t& value) { put(value, 8); }
    void operator()(const float& value) { put(std::bit_cast<uint32_t>(value), 4); }
    template <class T, size_t N> void operator()(const T (&values)[N])
    {
        for (const T& value : values)
            (*this)(value);
    }

  private:
    // Emits the low byte first, so 513 with count 4 is written as 01 02 00 00. Any bits above
    // count bytes are dropped.
    void put(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            *m_bytes++ = static_cast<uint8_t>(value >> (8 * i));
    }
    uint8_t* m_bytes;
};

// Default-constructs the record first, so a field that visit() does not reach keeps its default.
// The bytes must span at least Record::kSize.
template <class Record> Record decodeRecord(const uint8_t* bytes)
{
    Record record{};
    RecordDecoder decoder(bytes);
    record.visit(decoder);
    return record;
}

template <class Record> void encodeRecord(const Record& record, uint8_t* bytes)
{
    RecordEncoder encoder(bytes);
    // visit() is non-const because the decoder writes through the same function. The encoder only
    // reads the fields, so casting away const leaves the record unchanged.
    const_cast<Record&>(record).visit(encoder);
}

struct PackageSectionDescriptor
{
    // Byte offset and length of one section; the pair takes 16 bytes on disk.
    uint64_t offset = 0;
    uint64_t size = 0;
    template <class V> constexpr void visit(V& v)
    {
        v(offset);
        v(size);
    }
};

struct PackageHeader
{
    // Sixteen 16-byte descriptors plus the 8-byte flags word: 256 + 8 = 264.
    static constexpr size_t kSize = 264;
    PackageSectionDescriptor sections[kPackageSectionCount]{};
    uint64_t flags = 0;

    template <class V> constexpr void visit(V& v)
    {
        for (PackageSectionDescriptor& section : sections)
            section.visit(v);
        v(flags);
    }
    // The enum value is used directly as the array index, with no range check.
    const PackageSectionDescriptor& section(PackageSection which) const
    {
        return sections[static_cast<uint32_t>(which)];
    }
    PackageSectionDescriptor& section(PackageSection which) { return sections[static_cast<uint32_t>(which)]; }
};

// ---- resource sections ----

struct TextureBlockHeader
{
    static constexpr size_t kSize = 36;
    enum Type : uint32_t
    {
        Type1D = 0,
        Type1DArray = 1,
        Type2D = 2,
        Type2DArray = 3,
        Type3D = 4,
        Type3DArray = 5,
        TypeCube = 6,
    };
    uint32_t blockSize = 0;
    uint32_t format = 0;
    // Meant to hold one of the Type values above, but the field is a plain uint32_t, so a decoded
    // record may carry any number.
    uint32_t type = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t layerCount = 0;
    uint32_t nameIndex = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(format), v(type), v(width), v(height), v(depth), v(mipCount), v(layerCount),
            v(nameIndex);
    }
};

struct ShaderBlockHeader
{
    static constexpr size_t kSize = 20;
    // Each stage is a distinct bit, so several stages combine into one mask; for example, Vertex |
    // Fragment is 3.
    enum Stage : uint32_t
    {
        Vertex = 1,
        Fragment = 2,
        Compute = 4,
        TessellationControl = 8,
        TessellationEvaluation = 16,
        Geometry = 32,
    };
    // The format value that marks SPIR-V code.
    static constexpr uint32_t kFormatSpirv = 0;
    uint32_t blockSize = 0;
    // The number in each reserved field's name is its byte offset in the record. For example,
    // reserved4 follows the 4-byte blockSize, and reserved16 follows four uint32_t fields.
    uint32_t reserved4 = 0;
    uint32_t format = 0;
    uint32_t codeSize = 0;
    uint32_t reserved16 = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(reserved4), v(format), v(codeSize), v(reserved16);
    }
};

struct VertexLayoutBlockHeader
{
    static constexpr size_t kSize = 8;
    uint32_t blockSize = 0;
    uint32_t attributeCount = 0;

    template <class V> constexpr void visit(V& v) { v(blockSize), v(attributeCount); }
};

struct MeshBlockHeader
{
    static constexpr size_t kSize = 36;
    uint32_t blockSize = 0;
    uint32_t vertexWordCount = 0;
    uint32_t indexCount = 0;
    uint32_t layoutIndex = 0;
    float centerX = 0, centerY = 0, centerZ = 0;
    float radius = 0;
    uint32_t reserved32 = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(vertexWordCount), v(indexCount), v(layoutIndex), v(centerX), v(centerY), v(centerZ),
            v(radius), v(reserved32);
    }
};

struct EffectBlockHeader
{
    static constexpr size_t kSize = 20;
    uint32_t blockSize = 0;
    uint32_t stageCount = 0;
    uint32_t bindingCount = 0;
    // Defaults to kNoIndex, so a default-built effect refers to no vertex layout and no name.
    uint32_t vertexLayoutIndex = kNoIndex;
    uint32_t nameIndex = kNoIndex;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(stageCount), v(bindingCount), v(vertexLayoutIndex), v(nameIndex);
    }
};

struct EffectStageRecord
{
    static constexpr size_t kSize = 8;
    uint32_t stage = 0;
    uint32_t shaderIndex = 0;

    template <class V> constexpr void visit(V& v) { v(stage), v(shaderIndex); }
};

struct EffectBindingRecord
{
    static constexpr size_t kSize = 36;
    static constexpr size_t kItemSize = 8;
    // Binding types; the ones a material binding fills name their texture section.
    enum Type : uint32_t
    {
        CombinedImageSampler = 0,
        Texture = 1,
        Texture2 = 2,
        LayeredTexture = 3,
        UniformBufferDynamic = 4,
        UniformBuffer = 5,
        StorageBufferDynamic = 6,
        StorageImage = 7,
    };
    static constexpr uint32_t kSetCount = 3;
    uint32_t reserved0 = 0;
    uint32_t set = 0;
    uint32_t binding = 0;
    uint32_t stages = 0;
    uint32_t semantic = 0;
    uint32_t type = 0;
    uint32_t fifth = 0;
    uint32_t arrayCount = 0;
    uint32_t itemCount = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(reserved0), v(set), v(binding), v(stages), v(semantic), v(type), v(fifth), v(arrayCount),
            v(itemCount);
    }
    // True for Texture and Texture2 only. takesLayeredTexture covers LayeredTexture, and every
    // other type answers false to both.
    bool takesTexture() const { return type == Texture || type == Texture2; }
    bool takesLayeredTexture() const { return type == LayeredTexture; }
};

struct MaterialBindingBlockHeader
{
    static constexpr size_t kSize = 16;
    uint32_t blockSize = 0;
    uint32_t effectIndex = 0;
    uint32_t bindingIndex = 0;
    uint32_t valueCount = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(effectIndex), v(bindingIndex), v(valueCount);
    }
};

struct MaterialBlockHeader
{
    static constexpr size_t kSize = 20;
    uint32_t blockSize = 0;
    uint32_t effectIndex = 0;
    uint32_t setIndex = 0;
    uint32_t bindingRefCount = 0;
    uint32_t nameIndex = kNoIndex;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(effectIndex), v(setIndex), v(bindingRefCount), v(nameIndex);
    }
};

struct SamplerBlockHeader
{
    static constexpr size_t kSize = 56;
    uint32_t blockSize = 0;
    uint32_t mipmapMode = 0;
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    uint32_t addressModeU = 0;
    uint32_t addressModeV = 0;
    uint32_t addressModeW = 0;
    float maxAnisotropy = 0;
    float mipLodBias = 0;
    float minLod = 0;
    float maxLod = 0;
    uint8_t anisotropyEnable = 0;
    uint8_t compareEnable = 0;
    // Two padding bytes keep compareOp at offset 48. The fields before them reach 46: seven
    // uint32_t (28), four floats (16) and two single bytes.
    uint8_t reserved46[2]{};
    uint32_t compareOp = 0;
    uint32_t borderColor = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(mipmapMode), v(minFilter), v(magFilter), v(addressModeU), v(addressModeV),
            v(addressModeW), v(maxAnisotropy), v(mipLodBias), v(minLod), v(maxLod), v(anisotropyEnable),
            v(compareEnable), v(reserved46), v(compareOp), v(borderColor);
    }
};

struct NameLinkBlockHeader
{
    static constexpr size_t kSize = 16;
    uint32_t blockSize = 0;
    uint32_t nameIndex = 0;
    uint32_t reserved8 = 0;
    uint32_t materialIndex = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(nameIndex), v(reserved8), v(materialIndex);
    }
};

// ---- scene sections ----

struct SceneNodeBlockHeader
{
    static constexpr size_t kSize = 60;
    uint32_t blockSize = 0;
    float position[3]{};
    // A default-built node is neutral: zero position, unit scale, and rotation (0, 0, 0, 1) with w
    // stored last.
    float scale[3]{1, 1, 1};
    float rotation[4]{0, 0, 0, 1};
    uint32_t materialCount = 0;
    uint32_t childCount = 0;
    uint32_t reserved52 = 0;
    uint32_t nameIndex = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(position), v(scale), v(rotation), v(materialCount), v(childCount), v(reserved52),
            v(nameIndex);
    }
};

struct CameraBlockHeader
{
    static constexpr size_t kSize = 32;
    // Camera, light and timeline-event records default their size field to kSize, whereas the
    // resource blocks start at 0.
    uint32_t blockSize = kSize;
    uint32_t nodeIndex = 0;
    float horizontalFov = 0;
    float nearPlane = 0;
    float farPlane = 0;
    float aspect = 0;
    // Defaults to kNoIndex, so a default-built camera has no target node.
    uint32_t targetNodeIndex = kNoIndex;
    uint8_t isCurrent = 0;
    // One flag byte plus three padding bytes bring the record from 28 to 32 bytes.
    uint8_t reserved29[3]{};

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(nodeIndex), v(horizontalFov), v(nearPlane), v(farPlane), v(aspect),
            v(targetNodeIndex), v(isCurrent), v(reserved29);
    }
};

struct LightBlockHeader
{
    static constexpr size_t kSize = 48;
    uint32_t blockSize = kSize;
    uint32_t type = 0;
    uint32_t nodeIndex = 0;
    float colour[3]{};
    float intensity = 0;
    float direction[3]{};
    float parameters[2]{};

    template <class V> constexpr void visit(V& v)
    {
        v(blockSize), v(type), v(nodeIndex), v(colour), v(intensity), v(direction), v(parameters);
    }
};

struct TimelineBlockHeader
{
    static constexpr size_t kSize = 12;
    uint32_t blockSize = 0;
    uint32_t reserved4 = 0;
    uint32_t eventCount = 0;

    template <class V> constexpr void visit(V& v) { v(blockSize), v(reserved4), v(eventCount); }
};

struct TimelineEventRecord
{
    static constexpr size_t kSize = 52;
    enum EventType : uint32_t
    {
        Translation = 0,
        Scale = 1,
        Rotation = 2,
        FieldOfView = 3,
        CameraSwitch = 4,
        NodeEnable = 5,
    };
    // 52 by default: five 4-byte fields plus two float[4] arrays of 16 bytes each.
    uint32_t recordSize = kSize;
    uint32_t nodeIndex = 0;
    float startTime = 0;
    float endTime = 0;
    uint32_t eventType = 0;
    float from[4]{};
    float to[4]{};

    template <class V> constexpr void visit(V& v)
    {
        v(recordSize), v(nodeIndex), v(startTime), v(endTime), v(eventType), v(from), v(to);
    }
    // Relies on eventType being unsigned and on the types running contiguously from 0. Values 0 to
    // 5 pass, while 6 or any larger value fails.
    bool isKnownType() const { return eventType <= NodeEnable; }
};

struct AnimationBlockHeader
{
    static constexpr size_t kSize = 12;
    uint32_t blockSize = 0;
    // The counts here and in the clip and frame headers are signed and decoded through two's
    // complement, so an on-disk value of 0x80000000 or above comes back negative.
    int32_t clipCount = 0;
    int32_t frameCount = 0;

    template <class V> constexpr void visit(V& v) { v(blockSize), v(clipCount), v(frameCount); }
};

struct AnimationClipHeader
{
    static constexpr size_t kSize = 28;
    // The only 64-bit field among the animation records; it makes the clip header 8 + 5 × 4 = 28
    // bytes.
    uint64_t nodeIndex = 0;
    uint32_t reserved8 = 0;
    uint32_t reserved12 = 0;
    int32_t positionKeyCount = 0;
    int32_t rotationKeyCount = 0;
    int32_t scaleKeyCount = 0;

    template <class V> constexpr void visit(V& v)
    {
        v(nodeIndex), v(reserved8), v(reserved12), v(positionKeyCount), v(rotationKeyCount), v(scaleKeyCount);
    }
};

// A position or scale key.
struct VectorKeyRecord
{
    static constexpr size_t kSize = 16;
    float time = 0;
    float value[3]{};

    template <class V> constexpr void visit(V& v) { v(time), v(value); }
};

struct RotationKeyRecord
{
    static constexpr size_t kSize = 20;
    float time = 0;
    // Defaults to (0, 0, 0, 1), matching SceneNodeBlockHeader::rotation.
    float value[4]{0, 0, 0, 1};

    template <class V> constexpr void visit(V& v) { v(time), v(value); }
};

struct AnimationFrameHeader
{
    static constexpr size_t kSize = 8;
    uint32_t reserved0 = 0;
    int32_t changeCount = 0;

    template <class V> constexpr void visit(V& v) { v(reserved0), v(changeCount); }
};

struct ClipChangeRecord
{
    static constexpr size_t kSize = 8;
    enum Kind : uint32_t
    {
        Start = 0,
        Stop = 1
    };
    uint32_t clipIndex = 0;
    uint32_t kind = 0;

    template <class V> constexpr void visit(V& v) { v(clipIndex), v(kind); }
};

// Fails the build when a record's visit() and its kSize disagree. For example, adding a uint32_t
// to visit() without raising kSize leaves the walked width 4 above kSize.
#define TS_CHECK_RECORD_SIZE(Record)                                                                         \
    static_assert(encodedSize<Record>() == Record::kSize, #Record " does not match its file layout")
TS_CHECK_RECORD_SIZE(PackageHeader);
TS_CHECK_RECORD_SIZE(TextureBlockHeader);
TS_CHECK_RECORD_SIZE(ShaderBlockHeader);
TS_CHECK_RECORD_SIZE(VertexLayoutBlockHeader);
TS_CHECK_RECORD_SIZE(MeshBlockHeader);
TS_CHECK_RECORD_SIZE(EffectBlockHeader);
TS_CHECK_RECORD_SIZE(EffectStageRecord);
TS_CHECK_RECORD_SIZE(EffectBindingRecord);
TS_CHECK_RECORD_SIZE(MaterialBindingBlockHeader);
TS_CHECK_RECORD_SIZE(MaterialBlockHeader);
TS_CHECK_RECORD_SIZE(SamplerBlockHeader);
TS_CHECK_RECORD_SIZE(NameLinkBlockHeader);
TS_CHECK_RECORD_SIZE(SceneNodeBlockHeader);
TS_CHECK_RECORD_SIZE(CameraBlockHeader);
TS_CHECK_RECORD_SIZE(LightBlockHeader);
TS_CHECK_RECORD_SIZE(TimelineBlockHeader);
TS_CHECK_RECORD_SIZE(TimelineEventRecord);
TS_CHECK_RECORD_SIZE(AnimationBlockHeader);
TS_CHECK_RECORD_SIZE(AnimationClipHeader);
TS_CHECK_RECORD_SIZE(VectorKeyRecord);
TS_CHECK_RECORD_SIZE(RotationKeyRecord);
TS_CHECK_RECORD_SIZE(AnimationFrameHeader);
TS_CHECK_RECORD_SIZE(ClipChangeRecord);
#undef TS_CHECK_RECORD_SIZE

} // namespace ts

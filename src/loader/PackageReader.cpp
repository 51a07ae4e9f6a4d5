/*
 * Reads an asset package from a seekable std::istream and checks it before anything uses it.
 * readHeader decodes the section table once and keeps each non-empty section inside the file;
 * loadSection reads a section whole, and walkBlocks cuts it into size-prefixed blocks, handing
 * each to a parser through a Cursor bounded by the block. readResources reads resource sections in
 * a fixed order, since meshes index the vertex layouts read before them, then cross-checks indices
 * and shaders; readScene checks scene indices against the resources already in the package.
 * Failures set m_error through setContext and fail; checks that pass clear it.
 */
#include "loader/PackageReader.h"

#include "gfx/PixelFormat.h"
#include "loader/EffectLayoutCheck.h"
#include "loader/SpirvValidation.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <istream>

namespace ts
{

// Names follow the section numbering, indexed by the enum's value; any value past the table gives
// "unknown" rather than reading beyond it.
const char* packageSectionName(PackageSection section)
{
    static const char* const kNames[kPackageSectionCount] = {
        "Textures",         "LayeredTextures", "Shaders",        "VertexLayouts", "Meshes",     "Effects",
        "MaterialBindings", "Materials",       "Samplers",       "NameLinks",     "SceneNodes", "Cameras",
        "Lights",           "Timeline",        "NodeAnimations", "Strings"};
    const auto index = static_cast<uint32_t>(section);
    return index < kPackageSectionCount ? kNames[index] : "unknown";
}

// Header errors have no section and read "header: message". Otherwise, e.g. section 4, part
// "block", index 2, offset 1200 gives "section 4 (Meshes), block 2 at byte 1200: message"; a
// negative index leaves out the part and index but keeps the offset.
std::string PackageError::describe() const
{
    std::string text;
    if (!section)
    {
        text = "header";
    }
    else
    {
        text = "section " + std::to_string(static_cast<uint32_t>(*section)) + " (" +
               packageSectionName(*section) + ")";
        if (index >= 0)
            text += std::string(", ") + part + " " + std::to_string(index);
        text += " at byte " + std::to_string(offset);
    }
    return text + ": " + message;
}

namespace
{

// Loose words go through the same RecordDecoder as records, so a size field or index reads the
// same way wherever it sits in the file.
uint32_t loadU32(const uint8_t* bytes)
{
    uint32_t value = 0;
    RecordDecoder decoder(bytes);
    decoder(value);
    return value;
}

// Sums of counts are compared with a capacity only: once past it, capped there, they cannot overflow.
uint64_t addCapped(uint64_t sum, uint64_t value, uint64_t capacity)
{
    // The inner min keeps the addition bounded and the outer one pins the result at capacity + 1,
    // so once a sum passes the capacity it stays exactly one above it. With capacity 10: 8 + 5
    // gives 11, and 11 + 4 gives 11 again.
    return std::min(sum + std::min(value, capacity + 1), capacity + 1);
}

// Playback brackets a time between neighbouring keys, which only works on ordered numbers.
template <class Key> bool keyTimesAscend(const std::vector<Key>& keys)
{
    // Equal neighbouring times pass; a NaN fails at any position, tested on its own because every
    // comparison with it is false. An empty list passes.
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::isnan(keys[i].time) || (i > 0 && keys[i].time < keys[i - 1].time))
            return false;
    return true;
}

const char* stageName(uint32_t stage)
{
    // Every value not listed, Geometry among them, falls to "geometry"; the caller passes stage
    // values that checkResourceReferences has already limited to single bits up to Geometry.
    switch (stage)
    {
    case ShaderBlockHeader::Vertex:
        return "vertex";
    case ShaderBlockHeader::Fragment:
        return "fragment";
    case ShaderBlockHeader::Compute:
        return "compute";
    case ShaderBlockHeader::TessellationControl:
        return "tessellation control";
    case ShaderBlockHeader::TessellationEvaluation:
        return "tessellation evaluation";
    default:
        return "geometry";
    }
}

// Attributes are packed back to back with no padding, so the stride is the plain sum of their
// sizes; readVertexLayouts keeps every size above zero.
uint32_t vertexStride(const std::vector<uint32_t>& formats)
{
    uint32_t stride = 0;
    for (uint32_t format : formats)
        stride += gfx::vertexFormatSize(format);
    return stride;
}

// Counts the levels of a full chain by halving with truncation down to 1: extent 8 gives 8, 4, 2,
// 1, four levels; extent 5 gives 5, 2, 1, three; extents 0 and 1 give one.
uint32_t mipChainLength(uint32_t extent)
{
    uint32_t levels = 1;
    while (extent > 1)
        extent >>= 1, ++levels;
    return levels;
}

} // namespace

// Reads records and arrays out of one block's bytes, never past them.
class PackageReader::Cursor
{
  public:
    // The cursor covers size bytes from data and its position only moves forward, never past size,
    // so remaining() cannot wrap.
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_position; }
    size_t position() const { return m_position; }

    template <class Record> bool take(Record& record)
    {
        // A record that does not fit leaves the position where it was; parsers taking their
        // block's fixed part rely on walkBlocks having checked the block's size, which is why they
        // ignore this result.
        if (remaining() < Record::kSize)
            return false;
        record = decodeRecord<Record>(m_data + m_position);
        m_position += Record::kSize;
        return true;
    }
    template <class Record> bool takeRecords(std::vector<Record>& records, uint64_t count)
    {
        // The count is compared with how many whole records remain rather than multiplied by the
        // record size, so a huge count from the file cannot overflow; once it passes, every take
        // in the loop succeeds. On failure the vector is left as it was.
        if (count > remaining() / Record::kSize)
            return false;
        records.resize(count);
        for (Record& record : records)
            take(record);
        return true;
    }
    bool takeWord(uint32_t& word)
    {
        if (remaining() < 4)
            return false;
        word = loadU32(m_data + m_position);
        m_position += 4;
        return true;
    }
    bool takeWords(std::vector<uint32_t>& words, uint64_t count)
    {
        // The same bound as takeRecords, for bare 32-bit words.
        if (count > remaining() / 4)
            return false;
        words.resize(count);
        for (uint32_t& word : words)
            takeWord(word);
        return true;
    }
    bool takeBytes(std::vector<uint8_t>& bytes, uint64_t count)
    {
        // A count past the block leaves bytes and the position unchanged; a zero count empties
        // bytes.
        if (count > remaining())
            return false;
        bytes.assign(m_data + m_position, m_data + m_position + count);
        m_position += count;
        return true;
    }
    // Moves past bytes that are not kept, with the same bound as takeBytes.
    bool skip(uint64_t count)
    {
        if (count > remaining())
            return false;
        m_position += count;
        return true;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Until readHeader decodes the real table, every section reads as empty with an all-ones offset,
// which is the offset an error context shows for a section before then.
PackageReader::PackageReader(std::istream& stream) : m_stream(stream)
{
    for (PackageSectionDescriptor& section : m_header.sections)
        section = {~uint64_t{0}, 0};
}

// The offset defaults to the start of the section; for the part "block" with an index that
// walkBlocks recorded for this section, it is that block's own start. Other parts, such as entry,
// clip and frame, get the section start, and their callers add their position afterwards.
void PackageReader::setContext(PackageSection section, const char* part, int64_t index)
{
    m_error.section = section;
    m_error.part = part;
    m_error.index = index;
    const PackageSectionDescriptor& descriptor = m_header.section(section);
    m_error.offset = descriptor.offset;
    const auto& offsets = m_blockOffsets[static_cast<uint32_t>(section)];
    if (index >= 0 && static_cast<size_t>(index) < offsets.size() && std::string_view(part) == "block")
        m_error.offset = offsets[static_cast<size_t>(index)];
}

// Formats the message into a 512-byte buffer, cutting longer ones short, and always returns false,
// so checks read return fail(...). The context set before the call stays in m_error with it.
bool PackageReader::fail(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    m_error.message = text;
    return false;
}

// ---- header and sections ----

bool PackageReader::readHeader()
{
    // A header already read is not read again; one that failed is read anew on the next call,
    // since m_headerRead is set only on success.
    if (m_headerRead)
        return true;
    m_error = {};
    // Clears error flags left by earlier reads, which would otherwise make the seeks do nothing.
    m_stream.clear();
    m_stream.seekg(0, std::ios::end);
    // The size comes from seeking to the end; a stream that cannot seek or tell gives -1 and the
    // package is refused.
    const std::streamoff end = m_stream.fail() ? -1 : static_cast<std::streamoff>(m_stream.tellg());
    if (end < 0)
        return fail("the file's size cannot be determined");
    m_fileSize = static_cast<uint64_t>(end);
    if (m_fileSize < PackageHeader::kSize)
        return fail("the file holds %llu bytes, fewer than the %zu of a package header",
                    static_cast<unsigned long long>(m_fileSize), PackageHeader::kSize);

    uint8_t bytes[PackageHeader::kSize];
    m_stream.seekg(0);
    m_stream.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    if (m_stream.gcount() != static_cast<std::streamsize>(sizeof(bytes)))
        return fail("the header cannot be read");
    m_header = decodeRecord<PackageHeader>(bytes);

    for (uint32_t i = 0; i < kPackageSectionCount; ++i)
    {
        const PackageSectionDescriptor& section = m_header.sections[i];
        setContext(static_cast<PackageSection>(i), "block", -1);
        // Tested as size > fileSize - offset after offset <= fileSize, so offset + size is never
        // formed and cannot wrap. Empty sections may carry any offset. E.g. a 1000-byte file
        // refuses offset 900 with size 200.
        if (section.size > 0 && (section.offset > m_fileSize || section.size > m_fileSize - section.offset))
            return fail("offset %llu and size %llu lie outside the file of %llu bytes",
                        static_cast<unsigned long long>(section.offset),
                        static_cast<unsigned long long>(section.size),
                        static_cast<unsigned long long>(m_fileSize));
    }
    // Meshes continue where the vertex layouts end; the meshes' own offset must agree.
    const PackageSectionDescriptor& layouts = m_header.section(PackageSection::VertexLayouts);
    const PackageSectionDescriptor& meshes = m_header.section(PackageSection::Meshes);
    const uint64_t layoutsEnd = layouts.offset + layouts.size;
    // Tested only when meshes are present, against the end the layouts' own descriptor gives.
    if (meshes.size > 0 && layoutsEnd != meshes.offset)
    {
        setContext(PackageSection::Meshes, "block", -1);
        return fail("the meshes must begin where the vertex layouts end (byte %llu)",
                    static_cast<unsigned long long>(layoutsEnd));
    }
    // Clears the context the loop left behind, so a header that reads leaves no error.
    m_error = {};
    m_headerRead = true;
    return true;
}

// An empty section yields an empty vector without touching the stream, and the readers then find
// no blocks.
bool PackageReader::loadSection(PackageSection section, std::vector<uint8_t>& bytes)
{
    const PackageSectionDescriptor& descriptor = m_header.section(section);
    bytes.clear();
    if (descriptor.size == 0)
        return true;
    bytes.resize(descriptor.size); // bounded by the file's size (readHeader)
    // Clears flags left by earlier reads, an end-of-file among them, so the seek takes effect.
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(descriptor.offset));
    m_stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (m_stream.gcount() != static_cast<std::streamsize>(bytes.size()))
    {
        setContext(section, "block", -1);
        return fail("the section's %llu bytes cannot be read",
                    static_cast<unsigned long long>(descriptor.size));
    }
    return true;
}

// Each block begins with a 32-bit size that counts the whole block, size field included, and
// blocks follow each other to the section's end. A section of blocks of 16, 24 and 16 bytes at
// offset 100 records block offsets 100, 116 and 140. The parser sees a cursor limited to its
// block, and bytes it leaves unread are skipped when the position moves on by the block's size.
template <class Parse>
bool PackageReader::walkBlocks(PackageSection section, const std::vector<uint8_t>& bytes, size_t start,
                               size_t fixedSize, Parse&& parse)
{
    auto& offsets = m_blockOffsets[static_cast<uint32_t>(section)];
    offsets.clear();
    const uint64_t sectionOffset = m_header.section(section).offset;
    for (size_t position = start; position < bytes.size();)
    {
        // The offset is recorded before the block is checked, so errors about a broken block name
        // its index and file offset.
        offsets.push_back(sectionOffset + position);
        setContext(section, "block", static_cast<int64_t>(offsets.size() - 1));
        if (bytes.size() - position < 4)
            return fail("the block's size field is cut off by the section's end");
        const uint32_t blockSize = loadU32(bytes.data() + position);
        // A zero size would never move the position on, so it is refused.
        if (blockSize == 0)
            return fail("block size 0");
        // With the size at least the fixed part, the parser's first take of its header always
        // succeeds.
        if (blockSize < fixedSize)
            return fail("block size %u is below the %zu bytes of the block's fixed part", blockSize,
                        fixedSize);
        if (blockSize > bytes.size() - position)
            return fail("the block's %u bytes run past the section's end (%zu bytes left)", blockSize,
                        bytes.size() - position);
        Cursor cursor(bytes.data() + position, blockSize);
        if (!parse(cursor))
            return false;
        position += blockSize;
    }
    return true;
}

// Resources come first: the scene checks look up strings, meshes, materials, effects and vertex
// layouts in the package.
bool PackageReader::readAll(AssetPackage& package)
{
    return readResources(package) && readScene(package);
}

// The order of the readers is needed where a reader checks indices into vectors read before it, as
// readMeshes does with the vertex layouts; the cross-checks run last, on everything read, and the
// chain stops at the first failure.
bool PackageReader::readResources(AssetPackage& package)
{
    if (!readHeader())
        return false;
    package.header = m_header;
    return readStrings(package) && readTextures(PackageSection::Textures, package.textures) &&
           readTextures(PackageSection::LayeredTextures, package.layeredTextures) && readShaders(package) &&
           readVertexLayouts(package) && readMeshes(package) && readEffects(package) &&
           readMaterialBindings(package) && readMaterials(package) && readSamplers(package) &&
           readNameLinks(package) && checkResourceReferences(package) && checkShaders(package);
}

bool PackageReader::readScene(AssetPackage& package)
{
    if (!readHeader())
        return false;
    package.scene = {};
    // checkSceneReferences indexes resource vectors with indices that readResources checked, so
    // readResources must have succeeded on this package first.
    return readSceneNodes(package.scene) && readCameras(package.scene) && readLights(package.scene) &&
           readTimeline(package.scene) && readAnimations(package.scene) && checkSceneReferences(package);
}

// ---- resource sections ----

bool PackageReader::readStrings(AssetPackage& package)
{
    // The section is a bare run of entries, each a 32-bit length followed by that many bytes with
    // no terminator or padding; it has no block structure. Strings are numbered in the order they
    // appear, and other sections name them by that number.
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Strings, bytes))
        return false;
    package.strings.clear();
    Cursor cursor(bytes.data(), bytes.size());
    while (cursor.remaining() > 0)
    {
        setContext(PackageSection::Strings, "entry", static_cast<int64_t>(package.strings.size()));
        // setContext starts the offset at the section; adding the cursor position points it at
        // this entry's length word.
        m_error.offset += cursor.position();
        uint32_t length = 0;
        if (!cursor.takeWord(length))
            return fail("the entry's length is cut off by the section's end");
        // kMaxStringLength bounds every entry, even one the section's size could hold.
        if (length > kMaxStringLength)
            return fail("string length %u is above %u", length, kMaxStringLength);
        std::vector<uint8_t> text;
        if (!cursor.takeBytes(text, length))
            return fail("the string's %u bytes run past the section's end", length);
        package.strings.emplace_back(text.begin(), text.end());
    }
    return true;
}

bool PackageReader::readTextures(PackageSection section, std::vector<PackageTexture>& textures)
{
    // One parser serves both texture sections; layered picks the rules of section 1 and lets each
    // level carry layerCount layers.
    const bool layered = section == PackageSection::LayeredTextures;
    std::vector<uint8_t> bytes;
    if (!loadSection(section, bytes))
        return false;
    textures.clear();
    return walkBlocks(
        section, bytes, 0, TextureBlockHeader::kSize,
        [&](Cursor& cursor)
        {
            PackageTexture texture;
            TextureBlockHeader& h = texture.header;
            cursor.take(h);
            // Type codes above TypeCube are refused; the checks below rely on the types'
            // numbering.
            if (h.type > TextureBlockHeader::TypeCube)
                return fail("invalid TextureBlockHeader::Type found! (%u)", h.type);
            if (h.width == 0 || h.height == 0 || h.depth == 0)
                return fail("extent %ux%ux%u has a zero side", h.width, h.height, h.depth);
            // Codes up to Type1DArray count as one-dimensional and need height 1; any type other
            // than the two 3D ones needs depth 1.
            const bool oneDimensional = h.type <= TextureBlockHeader::Type1DArray;
            const bool threeDimensional =
                h.type == TextureBlockHeader::Type3D || h.type == TextureBlockHeader::Type3DArray;
            if ((oneDimensional && h.height != 1) || (!threeDimensional && h.depth != 1))
                return fail("extent %ux%ux%u does not fit texture type %u", h.width, h.height, h.depth,
                            h.type);
            // A 1x1x1 level probes the format: textureLevelSize has no size for codes that cannot
            // hold texture data.
            if (!gfx::textureLevelSize(h.format, 1, 1, 1))
                return fail("format %u cannot hold texture data", h.format);
            uint32_t layers = 1;
            if (layered)
            {
                if (h.layerCount == 0)
                    return fail("a layered texture needs at least one layer");
                if (h.depth != 1)
                    return fail("layered textures are two-dimensional (depth %u)", h.depth);
                // A cube texture lists its faces as layers, six per cube, so 12 layers make two
                // cubes; faces must be square.
                if (h.type == TextureBlockHeader::TypeCube && (h.layerCount % 6 != 0 || h.width != h.height))
                    return fail("a cube needs square faces and six layers per cube (%ux%u, %u layers)",
                                h.width, h.height, h.layerCount);
                layers = h.layerCount;
            }
            else
            {
                // Plain textures hold at most one layer and no cubes.
                if (h.layerCount > 1)
                    return fail("layer count %u: textures with layers belong in section 1", h.layerCount);
                if (h.type == TextureBlockHeader::TypeCube)
                    return fail("cube textures belong in section 1");
            }
            // The chain is bounded by the longest side: 256x64 allows up to nine levels. Layered
            // textures leave depth out, which is 1 there anyway.
            const uint32_t longest = std::max({h.width, h.height, layered ? 1u : h.depth});
            if (h.mipCount == 0 || h.mipCount > mipChainLength(longest))
                return fail("mip count %u does not fit an extent of %ux%ux%u", h.mipCount, h.width, h.height,
                            h.depth);

            // Sizes are listed level by level, each level with one entry per layer; the product is
            // formed in 64 bits and bounded by the block through takeWords before the levels
            // vector grows to it.
            const uint64_t entryCount = uint64_t{h.mipCount} * layers;
            std::vector<uint32_t> sizes;
            if (!cursor.takeWords(sizes, entryCount))
                return fail("%llu level sizes run past the block's end",
                            static_cast<unsigned long long>(entryCount));
            texture.levels.resize(entryCount);
            for (uint64_t entry = 0; entry < entryCount; ++entry)
            {
                // Entries run by level then layer: with 3 levels of 6 layers, entry 7 is level 1,
                // layer 1.
                const uint32_t mip = static_cast<uint32_t>(entry / layers);
                // Only 3D textures lose depth with each level, never below 1; width and height
                // halve the same way.
                const uint32_t depth = layered ? 1 : std::max(1u, h.depth >> mip);
                const auto expected = gfx::textureLevelSize(h.format, std::max(1u, h.width >> mip),
                                                       std::max(1u, h.height >> mip), depth);
                // Each stored size must equal the tightly packed size exactly. For a format of 4x4
                // blocks of 8 bytes, level 2 of a 16x16 texture is 4x4 texels, one block, so 8
                // bytes.
                if (!expected || *expected != sizes[entry])
                    return fail("level %u layer %llu holds %u bytes where format %u needs %llu", mip,
                                static_cast<unsigned long long>(entry % layers), sizes[entry], h.format,
                                static_cast<unsigned long long>(expected.value_or(0)));
                // The size was just matched, and takeBytes still checks it against what is left in
                // the block.
                if (!cursor.takeBytes(texture.levels[entry], sizes[entry]))
                    return fail("level %u layer %llu runs past the block's end", mip,
                                static_cast<unsigned long long>(entry % layers));
            }
            textures.push_back(std::move(texture));
            return true;
        });
}

bool PackageReader::readShaders(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Shaders, bytes))
        return false;
    package.shaders.clear();
    return walkBlocks(PackageSection::Shaders, bytes, 0, ShaderBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          PackageShader shader;
                          cursor.take(shader.header);
                          const uint32_t codeSize = shader.header.codeSize;
                          // Only SPIR-V code has to be a non-zero whole number of words; code in
                          // other formats may have any size, zero included. Code is kept as read
                          // and validated later by checkShaders.
                          if (shader.header.format == ShaderBlockHeader::kFormatSpirv &&
                              (codeSize == 0 || codeSize % 4 != 0))
                              return fail("SPIR-V code of %u bytes is not a whole number of 32-bit words",
                                          codeSize);
                          if (!cursor.takeBytes(shader.code, codeSize))
                              return fail("%u bytes of code run past the block's end", codeSize);
                          package.shaders.push_back(std::move(shader));
                          return true;
                      });
}

bool PackageReader::readVertexLayouts(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::VertexLayouts, bytes))
        return false;
    package.vertexLayouts.clear();
    return walkBlocks(PackageSection::VertexLayouts, bytes, 0, VertexLayoutBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          VertexLayoutBlockHeader header;
                          cursor.take(header);
                          PackageVertexLayout layout;
                          // A layout needs at least one attribute and every attribute a format
                          // with a vertex size, so each stride vertexStride gives for a read
                          // layout is above zero.
                          if (header.attributeCount == 0)
                              return fail("a vertex layout needs at least one attribute");
                          if (!cursor.takeWords(layout.formats, header.attributeCount))
                              return fail("%u attributes run past the block's end", header.attributeCount);
                          for (size_t i = 0; i < layout.formats.size(); ++i)
                              if (gfx::vertexFormatSize(layout.formats[i]) == 0)
                                  return fail("attribute %zu has format %u, which is no vertex format", i,
                                              layout.formats[i]);
                          package.vertexLayouts.push_back(std::move(layout));
                          return true;
                      });
}

bool PackageReader::readMeshes(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Meshes, bytes))
        return false;
    package.meshes.clear();
    return walkBlocks(PackageSection::Meshes, bytes, 0, MeshBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          PackageMesh mesh;
                          const MeshBlockHeader& h = mesh.header;
                          cursor.take(mesh.header);
                          // The layout index is checked before the layout is used below, which
                          // needs readVertexLayouts to have run first.
                          if (h.layoutIndex >= package.vertexLayouts.size())
                              return fail("vertex layout %u is out of range (%zu layouts)", h.layoutIndex,
                                          package.vertexLayouts.size());
                          // The vertex data is read as bytes, vertexWordCount words of four; the
                          // product is formed in 64 bits.
                          if (!cursor.takeBytes(mesh.vertices, uint64_t{h.vertexWordCount} * 4))
                              return fail("%u vertex words run past the block's end", h.vertexWordCount);
                          if (!cursor.takeWords(mesh.indices, h.indexCount))
                              return fail("%u indices run past the block's end", h.indexCount);
                          const uint32_t stride = vertexStride(package.vertexLayouts[h.layoutIndex].formats);
                          // Vertices are counted in whole strides: with a stride of 32 bytes, 8
                          // words, 100 words give 12 vertices and the last 4 words belong to none.
                          const uint32_t vertexCount = h.vertexWordCount / (stride / 4);
                          // The mesh's buffers are made of these counts, and a device buffer is never empty.
                          if (vertexCount == 0 || h.indexCount == 0)
                              return fail("%u vertices of %u bytes and %u indices: a mesh needs at least one "
                                          "of each",
                                          vertexCount, stride, h.indexCount);
                          // Every index must name one of the counted vertices; with 12 vertices,
                          // index 12 is refused.
                          for (size_t i = 0; i < mesh.indices.size(); ++i)
                              if (mesh.indices[i] >= vertexCount)
                                  return fail("index %zu names vertex %u of %u", i, mesh.indices[i],
                                              vertexCount);
                          package.meshes.push_back(std::move(mesh));
                          return true;
                      });
}

bool PackageReader::readEffects(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Effects, bytes))
        return false;
    package.effects.clear();
    return walkBlocks(
        PackageSection::Effects, bytes, 0, EffectBlockHeader::kSize,
        [&](Cursor& cursor)
        {
            PackageEffect effect;
            cursor.take(effect.header);
            // Stage records come first, then binding records, each binding followed by its items.
            if (!cursor.takeRecords(effect.stages, effect.header.stageCount))
                return fail("%u stage records run past the block's end", effect.header.stageCount);
            // Every binding record takes at least kSize bytes, so a count more than the block
            // could hold is refused before the vector grows to it.
            if (effect.header.bindingCount > cursor.remaining() / EffectBindingRecord::kSize)
                return fail("%u binding records run past the block's end", effect.header.bindingCount);
            effect.bindings.resize(effect.header.bindingCount);
            for (size_t i = 0; i < effect.bindings.size(); ++i)
            {
                EffectBindingRecord& binding = effect.bindings[i];
                if (!cursor.take(binding))
                    return fail("binding record %zu runs past the block's end", i);
                // The item count is bounded by division before the multiplication, so it cannot
                // overflow; the items are skipped and not kept.
                if (binding.itemCount > cursor.remaining() / EffectBindingRecord::kItemSize ||
                    !cursor.skip(uint64_t{binding.itemCount} * EffectBindingRecord::kItemSize))
                    return fail("the %u items of binding record %zu run past the block's end",
                                binding.itemCount, i);
            }
            package.effects.push_back(std::move(effect));
            return true;
        });
}

bool PackageReader::readMaterialBindings(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::MaterialBindings, bytes))
        return false;
    package.materialBindings.clear();
    return walkBlocks(PackageSection::MaterialBindings, bytes, 0, MaterialBindingBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          PackageMaterialBinding binding;
                          cursor.take(binding.header);
                          // Values are kept as read; checkResourceReferences checks the effect and
                          // binding they belong to and, for texture bindings, the texture and
                          // sampler they name.
                          if (!cursor.takeWords(binding.values, binding.header.valueCount))
                              return fail("%u values run past the block's end", binding.header.valueCount);
                          package.materialBindings.push_back(std::move(binding));
                          return true;
                      });
}

bool PackageReader::readMaterials(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Materials, bytes))
        return false;
    package.materials.clear();
    return walkBlocks(PackageSection::Materials, bytes, 0, MaterialBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          PackageMaterial material;
                          cursor.take(material.header);
                          // The references are kept as read and checked against the material
                          // bindings later.
                          if (!cursor.takeWords(material.bindingRefs, material.header.bindingRefCount))
                              return fail("%u binding references run past the block's end",
                                          material.header.bindingRefCount);
                          package.materials.push_back(std::move(material));
                          return true;
                      });
}

bool PackageReader::readSamplers(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Samplers, bytes))
        return false;
    package.samplers.clear();
    return walkBlocks(PackageSection::Samplers, bytes, 0, SamplerBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          SamplerBlockHeader s;
                          cursor.take(s);
                          // Mode, filter and colour codes must lie in the ranges the messages
                          // name; the record is kept whole as decoded.
                          if (s.mipmapMode > 2)
                              return fail("mipmap mode %u is not 0 to 2", s.mipmapMode);
                          if (s.minFilter > 1 || s.magFilter > 1)
                              return fail("filters %u, %u are not 0 or 1", s.minFilter, s.magFilter);
                          if (s.addressModeU > 4 || s.addressModeV > 4 || s.addressModeW > 4)
                              return fail("address modes %u, %u, %u are not 0 to 4", s.addressModeU,
                                          s.addressModeV, s.addressModeW);
                          if (s.borderColor > 5)
                              return fail("border colour %u is not 0 to 5", s.borderColor);
                          package.samplers.push_back(s);
                          return true;
                      });
}

bool PackageReader::readNameLinks(AssetPackage& package)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::NameLinks, bytes))
        return false;
    package.nameLinks.clear();
    return walkBlocks(PackageSection::NameLinks, bytes, 0, NameLinkBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          NameLinkBlockHeader link;
                          // Only the fixed record is taken; checkResourceReferences checks its
                          // name and material indices.
                          cursor.take(link);
                          package.nameLinks.push_back(link);
                          return true;
                      });
}

// Runs after every resource section is read, so each index can be compared with the final count of
// what it names. Each loop sets the block's context before checking it, so an error names the
// block that holds the bad index.
bool PackageReader::checkResourceReferences(const AssetPackage& package)
{
    const size_t stringCount = package.strings.size();
    auto block = [&](PackageSection section, size_t index)
    { setContext(section, "block", static_cast<int64_t>(index)); };

    // Both texture vectors are walked as one: i past the plain textures is index i -
    // textures.size() into the layered ones. Texture names are required, with no kNoIndex allowed.
    for (size_t i = 0; i < package.textures.size() + package.layeredTextures.size(); ++i)
    {
        const bool layered = i >= package.textures.size();
        const size_t index = layered ? i - package.textures.size() : i;
        const PackageTexture& texture = layered ? package.layeredTextures[index] : package.textures[index];
        block(layered ? PackageSection::LayeredTextures : PackageSection::Textures, index);
        if (texture.header.nameIndex >= stringCount)
            return fail("name string %u is out of range (%zu strings)", texture.header.nameIndex,
                        stringCount);
    }

    std::vector<uint64_t> effectElements; // array elements over all bindings, per effect
    uint64_t materialElements = 0;
    for (size_t e = 0; e < package.effects.size(); ++e)
    {
        const PackageEffect& effect = package.effects[e];
        block(PackageSection::Effects, e);
        // Effect and material names may be kNoIndex; effectName then prints the effect by number.
        if (effect.header.nameIndex != kNoIndex && effect.header.nameIndex >= stringCount)
            return fail("name string %u is out of range (%zu strings)", effect.header.nameIndex, stringCount);
        for (size_t s = 0; s < effect.stages.size(); ++s)
        {
            const EffectStageRecord& stage = effect.stages[s];
            // A stage must be a single bit no higher than Geometry: s & (s - 1) is zero only for
            // powers of two, so 4 passes and 3 or 6 fail.
            if (stage.stage == 0 || stage.stage > ShaderBlockHeader::Geometry ||
                (stage.stage & (stage.stage - 1)) != 0)
                return fail(
                    "stage record %zu: Error converting ShaderBlockHeader::Stage to shaderstage flag: %u", s,
                    stage.stage);
            if (stage.shaderIndex >= package.shaders.size())
                return fail("stage record %zu: shader %u is out of range (%zu shaders)", s, stage.shaderIndex,
                            package.shaders.size());
        }
        // Marks which descriptor sets the effect uses, for the numbering check after the loop.
        bool setUsed[EffectBindingRecord::kSetCount] = {};
        uint64_t elements = 0;
        for (size_t b = 0; b < effect.bindings.size(); ++b)
        {
            const EffectBindingRecord& binding = effect.bindings[b];
            if (binding.set >= EffectBindingRecord::kSetCount)
                return fail("binding record %zu: descriptor set %u is not 0, 1 or 2", b, binding.set);
            setUsed[binding.set] = true;
            // Layouts keep tables indexed by binding number.
            if (binding.binding > wordCapacity())
                return fail("binding record %zu: binding number %u is above %llu, the 32-bit words the file "
                            "could hold",
                            b, binding.binding, static_cast<unsigned long long>(wordCapacity()));
            // The array sizes of all the effect's bindings add up, capped, into the effect's
            // element count, which the materials loop sums again per material.
            elements = addCapped(elements, binding.arrayCount, wordCapacity());
        }
        // The sets used must be a prefix of 0, 1, 2: {0}, {0, 1} and {0, 1, 2} pass, {1} or {0, 2}
        // fail. An effect without bindings passes.
        if ((setUsed[2] && !setUsed[1]) || (setUsed[1] && !setUsed[0]))
            return fail("descriptor sets must be numbered from 0 without gaps");
        if (elements > wordCapacity())
            return fail("the bindings' arrays hold more than the %llu elements the file could list",
                        static_cast<unsigned long long>(wordCapacity()));
        effectElements.push_back(elements);
    }

    for (size_t i = 0; i < package.materialBindings.size(); ++i)
    {
        const PackageMaterialBinding& binding = package.materialBindings[i];
        block(PackageSection::MaterialBindings, i);
        // The effect and binding indices are checked here, before the materials loop looks
        // bindings up by them.
        if (binding.header.effectIndex >= package.effects.size())
            return fail("effect %u is out of range (%zu effects)", binding.header.effectIndex,
                        package.effects.size());
        const PackageEffect& effect = package.effects[binding.header.effectIndex];
        if (binding.header.bindingIndex >= effect.bindings.size())
            return fail("binding record %u is out of range (effect %u has %zu)", binding.header.bindingIndex,
                        binding.header.effectIndex, effect.bindings.size());
        const EffectBindingRecord& record = effect.bindings[binding.header.bindingIndex];
        // Only bindings that take a texture or layered texture get their values checked: values[0]
        // names the texture and values[1] the sampler; values of other binding types are not
        // looked at here.
        if (!record.takesTexture() && !record.takesLayeredTexture())
            continue;
        if (binding.values.size() < 2)
            return fail("binding type %u needs a texture and a sampler", record.type);
        if (record.arrayCount == 0)
            return fail("binding record %u of effect %u has no array element for the texture",
                        binding.header.bindingIndex, binding.header.effectIndex);
        // A plain texture binding indexes package.textures, a layered one package.layeredTextures.
        const size_t textureCount =
            record.takesTexture() ? package.textures.size() : package.layeredTextures.size();
        if (binding.values[0] >= textureCount)
            return fail("%s %u is out of range (%zu)", record.takesTexture() ? "texture" : "layered texture",
                        binding.values[0], textureCount);
        if (binding.values[1] >= package.samplers.size())
            return fail("sampler %u is out of range (%zu samplers)", binding.values[1],
                        package.samplers.size());
    }

    for (size_t i = 0; i < package.materials.size(); ++i)
    {
        const PackageMaterial& material = package.materials[i];
        const MaterialBlockHeader& h = material.header;
        block(PackageSection::Materials, i);
        if (h.nameIndex != kNoIndex && h.nameIndex >= stringCount)
            return fail("name string %u is out of range (%zu strings)", h.nameIndex, stringCount);
        if (h.effectIndex >= package.effects.size())
            return fail("effect %u is out of range (%zu effects)", h.effectIndex, package.effects.size());
        // Every material keeps a slot for each array element of its effect's bindings.
        materialElements = addCapped(materialElements, effectElements[h.effectIndex], wordCapacity());
        // E.g. two materials of an effect whose bindings hold 3 array elements bring the sum to 6;
        // the limit holds for all materials of the package together.
        if (materialElements > wordCapacity())
            return fail("the materials' binding arrays hold more than the %llu elements the file could list",
                        static_cast<unsigned long long>(wordCapacity()));
        if (h.setIndex >= EffectBindingRecord::kSetCount)
            return fail("descriptor set %u is not 0, 1 or 2", h.setIndex);
        const PackageEffect& effect = package.effects[h.effectIndex];
        // Counts the effect's bindings in the material's set; a material may reference fewer
        // bindings than that, not more.
        const size_t setBindings =
            std::count_if(effect.bindings.begin(), effect.bindings.end(),
                          [&](const EffectBindingRecord& b) { return b.set == h.setIndex; });
        if (material.bindingRefs.size() > setBindings)
            return fail("%zu binding references for the %zu bindings of set %u", material.bindingRefs.size(),
                        setBindings, h.setIndex);
        for (uint32_t ref : material.bindingRefs)
        {
            if (ref >= package.materialBindings.size())
                return fail("material binding %u is out of range (%zu)", ref,
                            package.materialBindings.size());
            const MaterialBindingBlockHeader& bh = package.materialBindings[ref].header;
            // bh.bindingIndex was checked against bh's own effect in the loop above, and the ||
            // stops before the lookup unless that effect is this material's, so indexing
            // effect.bindings stays in range.
            if (bh.effectIndex != h.effectIndex || effect.bindings[bh.bindingIndex].set != h.setIndex)
                return fail("material binding %u belongs to effect %u, not to set %u of effect %u", ref,
                            bh.effectIndex, h.setIndex, h.effectIndex);
        }
    }

    // Each link must name an existing string and an existing material.
    for (size_t i = 0; i < package.nameLinks.size(); ++i)
    {
        const NameLinkBlockHeader& link = package.nameLinks[i];
        block(PackageSection::NameLinks, i);
        if (link.nameIndex >= stringCount)
            return fail("name string %u is out of range (%zu strings)", link.nameIndex, stringCount);
        if (link.materialIndex >= package.materials.size())
            return fail("material %u is out of range (%zu materials)", link.materialIndex,
                        package.materials.size());
    }
    // Everything passed: the context left by the last loop is cleared.
    m_error = {};
    return true;
}

// The device takes a module as valid SPIR-V and a pipeline's layout as holding what its shaders read;
// neither is checked again after this.
bool PackageReader::checkShaders(const AssetPackage& package)
{
    // The loader makes no shader from a block of another format or any block after it; effects that
    // name those fail there.
    size_t spirvCount = 0;
    // E.g. formats SPIR-V, SPIR-V, another, SPIR-V give a count of 2; the fourth block is neither
    // validated nor compared with effects.
    while (spirvCount < package.shaders.size() &&
           package.shaders[spirvCount].header.format == ShaderBlockHeader::kFormatSpirv)
        ++spirvCount;

    // The first effect stage each shader serves, named in its error line.
    std::vector<std::string> users(spirvCount, "no effect");
    // Effects and stages are walked backwards so that the lowest effect and stage naming a shader
    // writes last and stays; shaders no effect names keep "no effect".
    for (size_t e = package.effects.size(); e-- > 0;)
    {
        const PackageEffect& effect = package.effects[e];
        const std::string name = effectName(package, e);
        for (size_t s = effect.stages.size(); s-- > 0;)
            if (effect.stages[s].shaderIndex < spirvCount)
                users[effect.stages[s].shaderIndex] =
                    std::string("the ") + stageName(effect.stages[s].stage) + " stage of effect " + name;
    }
    for (size_t i = 0; i < spirvCount; ++i)
    {
        const std::vector<uint8_t>& code = package.shaders[i].code;
        // Copying into a word vector gives aligned 32-bit words in host byte order whatever the
        // byte vector's alignment.
        std::vector<uint32_t> words(code.size() / 4); // whole words (readShaders)
        std::memcpy(words.data(), code.data(), words.size() * 4);
        // An empty message means the module passed; the first failing shader ends the check.
        const std::string message = validateSpirv(words.data(), words.size());
        if (!message.empty())
        {
            setContext(PackageSection::Shaders, "block", static_cast<int64_t>(i));
            return fail("the shader of %s is no valid SPIR-V for Vulkan 1.0: %s", users[i].c_str(),
                        message.c_str());
        }
    }

    for (size_t e = 0; e < package.effects.size(); ++e)
    {
        const auto& stages = package.effects[e].stages;
        // Effects with a stage on a shader past the SPIR-V run are not compared; of the mismatch
        // lines only the first is reported.
        if (std::any_of(stages.begin(), stages.end(),
                        [&](const EffectStageRecord& stage) { return stage.shaderIndex >= spirvCount; }))
            continue;
        const std::vector<std::string> mismatches = checkEffectLayout(package, e);
        if (!mismatches.empty())
        {
            setContext(PackageSection::Effects, "block", static_cast<int64_t>(e));
            // The line goes through "%s" rather than as the format, so any % in an effect name
            // prints as itself.
            return fail("%s", mismatches.front().c_str());
        }
    }
    m_error = {};
    return true;
}

// ---- scene sections ----

bool PackageReader::readSceneNodes(PackageScene& scene)
{
    // The section opens with a 32-bit word, the 1-based index of the first top-level node, and the
    // node blocks follow from byte 4; nodes from that index to the last are the scene's top level.
    // An empty section means no nodes and leaves that word unread.
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::SceneNodes, bytes))
        return false;
    scene.nodes.clear();
    if (bytes.empty())
        return true;
    setContext(PackageSection::SceneNodes, "block", -1);
    if (bytes.size() < 4)
        return fail("the top-level start is cut off by the section's end");
    // Its range is checked in checkSceneReferences, once the node count is known.
    scene.topLevelStart = loadU32(bytes.data());
    return walkBlocks(
        PackageSection::SceneNodes, bytes, 4, SceneNodeBlockHeader::kSize,
        [&](Cursor& cursor)
        {
            PackageSceneNode node;
            cursor.take(node.header);
            // A node with materials carries a mesh index and one material index per count; a node
            // without keeps the default meshIndex and no mesh.
            if (node.header.materialCount > 0)
            {
                if (!cursor.takeWord(node.meshIndex))
                    return fail("the mesh index runs past the block's end");
                if (!cursor.takeWords(node.materials, node.header.materialCount))
                    return fail("%u material indices run past the block's end", node.header.materialCount);
            }
            // Child indices come last and are checked against the node count in
            // checkSceneReferences.
            if (!cursor.takeWords(node.children, node.header.childCount))
                return fail("%u child indices run past the block's end", node.header.childCount);
            scene.nodes.push_back(std::move(node));
            return true;
        });
}

bool PackageReader::readCameras(PackageScene& scene)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Cameras, bytes))
        return false;
    scene.cameras.clear();
    return walkBlocks(PackageSection::Cameras, bytes, 0, CameraBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          CameraBlockHeader camera;
                          cursor.take(camera);
                          // Camera blocks are fixed records: the size field must equal the
                          // record's size, leaving no bytes past it.
                          if (camera.blockSize != CameraBlockHeader::kSize)
                              return fail("camera records are %zu bytes, not %u", CameraBlockHeader::kSize,
                                          camera.blockSize);
                          // The scene builds its projection from these: they must make one.
                          if (!std::isfinite(camera.horizontalFov) || !std::isfinite(camera.nearPlane) ||
                              !std::isfinite(camera.farPlane))
                              return fail("field of view %g, near plane %g and far plane %g must be numbers",
                                          double(camera.horizontalFov), double(camera.nearPlane),
                                          double(camera.farPlane));
                          // Written with ! so NaN would fail too; near 0.1 and far 100 pass, near
                          // 5 and far 5 fail, as does near 0.
                          if (!(camera.nearPlane > 0.0f) || !(camera.farPlane > camera.nearPlane))
                              return fail("near plane %g and far plane %g make no projection: 0 < near < far",
                                          double(camera.nearPlane), double(camera.farPlane));
                          scene.cameras.push_back(camera);
                          return true;
                      });
}

bool PackageReader::readLights(PackageScene& scene)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Lights, bytes))
        return false;
    scene.lights.clear();
    return walkBlocks(PackageSection::Lights, bytes, 0, LightBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          LightBlockHeader light;
                          cursor.take(light);
                          // Light blocks are fixed records in the same way as cameras.
                          if (light.blockSize != LightBlockHeader::kSize)
                              return fail("light records are %zu bytes, not %u", LightBlockHeader::kSize,
                                          light.blockSize);
                          scene.lights.push_back(light);
                          return true;
                      });
}

bool PackageReader::readTimeline(PackageScene& scene)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::Timeline, bytes))
        return false;
    scene.timeline.clear();
    return walkBlocks(PackageSection::Timeline, bytes, 0, TimelineBlockHeader::kSize,
                      [&](Cursor& cursor)
                      {
                          PackageTimelineFrame frame;
                          cursor.take(frame.header);
                          // A frame holds eventCount event records right after its header; their
                          // node indices are checked in checkSceneReferences.
                          if (!cursor.takeRecords(frame.events, frame.header.eventCount))
                              return fail("%u event records run past the block's end",
                                          frame.header.eventCount);
                          scene.timeline.push_back(std::move(frame));
                          return true;
                      });
}

// This section has no blocks: one AnimationBlockHeader, then clipCount clips, each a header and
// its position, rotation and scale keys, then frameCount frames, each a header and its clip
// changes. Bytes after the last frame are not looked at. An empty section is refused, so every
// scene this reader accepts has a timeline here.
bool PackageReader::readAnimations(PackageScene& scene)
{
    std::vector<uint8_t> bytes;
    if (!loadSection(PackageSection::NodeAnimations, bytes))
        return false;
    scene.clips.clear();
    scene.animationFrames.clear();
    // Stale block offsets of this section are cleared; its contexts give the section start plus
    // the cursor position instead.
    m_blockOffsets[static_cast<uint32_t>(PackageSection::NodeAnimations)].clear();
    setContext(PackageSection::NodeAnimations, "block", -1);
    // hasAnimations is set before the empty check, so a refused empty section leaves it false.
    scene.hasAnimations = !bytes.empty();
    if (bytes.empty())
        return fail("the package has no timeline: the section is empty");
    Cursor cursor(bytes.data(), bytes.size());
    AnimationBlockHeader& h = scene.animationHeader;
    if (!cursor.take(h))
        return fail("the section's header is cut off by the section's end");
    // Counts are signed: frames need at least one, clips may be zero.
    if (h.frameCount <= 0)
        return fail("the package has no timeline: frame count %d", h.frameCount);
    if (h.clipCount < 0)
        return fail("clip count %d is negative", h.clipCount);
    const uint64_t sectionOffset = m_header.section(PackageSection::NodeAnimations).offset;

    // Bounded by division before the vector grows: each clip takes at least a clip header's bytes.
    if (static_cast<uint64_t>(h.clipCount) > cursor.remaining() / AnimationClipHeader::kSize)
        return fail("%d clips run past the section's end", h.clipCount);
    scene.clips.resize(static_cast<size_t>(h.clipCount));
    for (size_t c = 0; c < scene.clips.size(); ++c)
    {
        setContext(PackageSection::NodeAnimations, "clip", static_cast<int64_t>(c));
        // Points the context at this clip's header.
        m_error.offset = sectionOffset + cursor.position();
        PackageAnimationClip& clip = scene.clips[c];
        if (!cursor.take(clip.header))
            return fail("the clip header runs past the section's end");
        const AnimationClipHeader& ch = clip.header;
        // Each key list needs at least one key; the signed counts are refused at zero or below
        // before being cast to unsigned for takeRecords.
        if (ch.positionKeyCount <= 0 || ch.rotationKeyCount <= 0 || ch.scaleKeyCount <= 0)
            return fail("key counts %d, %d, %d: every key list needs at least one key", ch.positionKeyCount,
                        ch.rotationKeyCount, ch.scaleKeyCount);
        if (!cursor.takeRecords(clip.positionKeys, static_cast<uint64_t>(ch.positionKeyCount)) ||
            !cursor.takeRecords(clip.rotationKeys, static_cast<uint64_t>(ch.rotationKeyCount)) ||
            !cursor.takeRecords(clip.scaleKeys, static_cast<uint64_t>(ch.scaleKeyCount)))
            return fail("the clip's keys run past the section's end");
        // Names the first list, in position, rotation, scale order, whose times fail
        // keyTimesAscend.
        const char* unordered = !keyTimesAscend(clip.positionKeys)   ? "position"
                                : !keyTimesAscend(clip.rotationKeys) ? "rotation"
                                : !keyTimesAscend(clip.scaleKeys)    ? "scale"
                                                                     : nullptr;
        if (unordered)
            return fail("the %s keys' times are not numbers in ascending order", unordered);
    }

    // The same bound as for clips, per frame header.
    if (static_cast<uint64_t>(h.frameCount) > cursor.remaining() / AnimationFrameHeader::kSize)
        return fail("%d frames run past the section's end", h.frameCount);
    scene.animationFrames.resize(static_cast<size_t>(h.frameCount));
    for (size_t f = 0; f < scene.animationFrames.size(); ++f)
    {
        setContext(PackageSection::NodeAnimations, "frame", static_cast<int64_t>(f));
        m_error.offset = sectionOffset + cursor.position();
        PackageAnimationFrame& frame = scene.animationFrames[f];
        if (!cursor.take(frame.header))
            return fail("the frame header runs past the section's end");
        // A frame with a change count of zero or below reads no changes and keeps an empty list.
        if (frame.header.changeCount > 0 &&
            !cursor.takeRecords(frame.changes, static_cast<uint64_t>(frame.header.changeCount)))
            return fail("%d clip changes run past the section's end", frame.header.changeCount);
    }
    return true;
}

// A node may be listed under several parents, but never below itself. Every listing attaches the
// node's whole subtree once more, so the tree the scene becomes is checked too: the walks over it
// recurse once per level, and a few shared subtrees must not grow it beyond what the file could hold.
bool PackageReader::checkNodeHierarchy(const PackageScene& scene)
{
    // Every child index must be below nodeCount: checkSceneReferences checks them before calling
    // this, and the walk indexes marks with them unchecked.
    const size_t nodeCount = scene.nodes.size();
    const uint64_t maxAttached = wordCapacity();
    // OnPath marks the nodes on the current path, so a child found OnPath closes a cycle; Done
    // marks nodes whose attached and levels values are final.
    enum Mark : uint8_t
    {
        Unvisited,
        OnPath,
        Done
    };
    std::vector<Mark> marks(nodeCount, Unvisited);
    std::vector<uint64_t> attached(nodeCount, 0); // nodes in the subtree as attached, the node included
    std::vector<uint32_t> levels(nodeCount, 0);   // levels of the subtree, the node's own included
    // The path holds each node being walked with the index of its next child, in place of
    // recursion, so deep hierarchies do not grow the call stack.
    std::vector<std::pair<uint32_t, size_t>> path;
    for (uint32_t root = 0; root < nodeCount; ++root)
    {
        if (marks[root] != Unvisited)
            continue;
        path.push_back({root, 0});
        marks[root] = OnPath;
        while (!path.empty())
        {
            // These bind into path's last element; they are used only before any push_back, which
            // can move the elements.
            auto& [node, next] = path.back();
            const std::vector<uint32_t>& children = scene.nodes[node].children;
            // All children done: attached is 1 plus the children's attached counts, capped, and
            // levels 1 plus the deepest child's. Node 0 listing node 1 twice, node 1 listing node
            // 2: attached 1, 2, 5 for nodes 2, 1, 0, and node 0 has 3 levels.
            if (next == children.size())
            {
                marks[node] = Done;
                attached[node] = 1;
                levels[node] = 1;
                for (uint32_t child : children)
                {
                    attached[node] = addCapped(attached[node], attached[child], maxAttached);
                    levels[node] = std::max(levels[node], levels[child] + 1);
                }
                path.pop_back();
                continue;
            }
            const uint32_t child = children[next++];
            // A child on the current path is the node itself or one of its ancestors, so the node
            // would lie below itself.
            if (marks[child] == OnPath)
            {
                setContext(PackageSection::SceneNodes, "block", node);
                return fail("child node %u is also one of its ancestors", child);
            }
            // A Done child is not walked again and its values are reused, so a subtree shared by
            // several parents costs one walk.
            if (marks[child] == Unvisited)
            {
                marks[child] = OnPath;
                path.push_back({child, 0});
            }
        }
    }

    uint64_t total = 0;
    // topLevelStart is 1-based and already checked to lie between 1 and nodeCount; e.g. 10 nodes
    // with start 7 make nodes 6 to 9 the top level, whose depths are limited and whose attached
    // counts add up to the scene's size.
    for (size_t top = scene.topLevelStart - 1; top < nodeCount; ++top)
    {
        setContext(PackageSection::SceneNodes, "block", static_cast<int64_t>(top));
        if (levels[top] > kMaxNodeDepth)
            return fail("the hierarchy below the node is %u levels deep, more than %u", levels[top],
                        kMaxNodeDepth);
        total = addCapped(total, attached[top], maxAttached);
    }
    // total stays within capacity + 1 through addCapped, so this one comparison catches any sum
    // past the capacity.
    if (total > maxAttached)
    {
        setContext(PackageSection::SceneNodes, "block", -1);
        return fail("the hierarchy attaches more than the %llu nodes a file of %llu bytes could list",
                    static_cast<unsigned long long>(maxAttached),
                    static_cast<unsigned long long>(m_fileSize));
    }
    return true;
}

// Checks every scene index against the scene and the package's resources; resource indices such as
// a material's effect are used as readResources checked them. The node, camera and light checks
// run only when the package has nodes.
bool PackageReader::checkSceneReferences(const AssetPackage& package)
{
    const PackageScene& scene = package.scene;
    const size_t nodeCount = scene.nodes.size();
    auto block = [&](PackageSection section, size_t index)
    { setContext(section, "block", static_cast<int64_t>(index)); };

    // Marks nodes that a camera record names and that have no materials; only those may take field
    // of view and camera switch events.
    std::vector<bool> isCamera(nodeCount, false);
    if (nodeCount > 0)
    {
        setContext(PackageSection::SceneNodes, "block", -1);
        // The start is 1-based, so 0 is refused along with anything past the last node.
        if (scene.topLevelStart < 1 || scene.topLevelStart > nodeCount)
            return fail("top-level start %u is not between 1 and the %zu nodes", scene.topLevelStart,
                        nodeCount);
        for (size_t n = 0; n < nodeCount; ++n)
        {
            const PackageSceneNode& node = scene.nodes[n];
            block(PackageSection::SceneNodes, n);
            if (node.header.nameIndex >= package.strings.size())
                return fail("name string %u is out of range (%zu strings)", node.header.nameIndex,
                            package.strings.size());
            // A mesh index is read and checked only for nodes with materials.
            if (!node.materials.empty() && node.meshIndex >= package.meshes.size())
                return fail("mesh %u is out of range (%zu meshes)", node.meshIndex, package.meshes.size());
            for (uint32_t material : node.materials)
            {
                if (material >= package.materials.size())
                    return fail("material %u is out of range (%zu materials)", material,
                                package.materials.size());
                // The material's pipeline steps through the mesh's vertices with its effect's stride.
                const PackageMesh& mesh = package.meshes[node.meshIndex];
                const PackageEffect& effect = package.effects[package.materials[material].header.effectIndex];
                const uint32_t meshStride = vertexStride(package.vertexLayouts[mesh.header.layoutIndex].formats);
                // An effect whose vertex layout index is out of range counts as reading nothing,
                // stride 0, and always passes the check below.
                const uint32_t effectStride =
                    effect.header.vertexLayoutIndex < package.vertexLayouts.size()
                        ? vertexStride(package.vertexLayouts[effect.header.vertexLayoutIndex].formats)
                        : 0;
                // E.g. an effect layout of 32 bytes a vertex on a mesh of 24 fails; one of 24 on a
                // mesh of 32 passes.
                if (effectStride > meshStride)
                    return fail("material %u reads %u bytes a vertex of mesh %u, whose vertices hold %u", material,
                                effectStride, node.meshIndex, meshStride);
            }
            for (uint32_t child : node.children)
                if (child >= nodeCount)
                    return fail("child node %u is out of range (%zu nodes)", child, nodeCount);
        }
        // Every child is in range by now, which checkNodeHierarchy needs.
        if (!checkNodeHierarchy(scene))
            return false;

        // Camera and light records count only with scene nodes present.
        for (size_t c = 0; c < scene.cameras.size(); ++c)
        {
            const CameraBlockHeader& camera = scene.cameras[c];
            block(PackageSection::Cameras, c);
            if (camera.nodeIndex >= nodeCount)
                return fail("node %u is out of range (%zu nodes)", camera.nodeIndex, nodeCount);
            // Strictly ascending, so each node has at most one camera record.
            if (c > 0 && camera.nodeIndex <= scene.cameras[c - 1].nodeIndex)
                return fail("camera records must follow their nodes in ascending order (node %u after %u)",
                            camera.nodeIndex, scene.cameras[c - 1].nodeIndex);
            if (camera.targetNodeIndex != kNoIndex && camera.targetNodeIndex >= nodeCount)
                return fail("target node %u is out of range (%zu nodes)", camera.targetNodeIndex, nodeCount);
            // A camera record on a node with materials is kept but does not make the node a camera
            // for timeline events.
            if (scene.nodes[camera.nodeIndex].materials.empty())
                isCamera[camera.nodeIndex] = true;
        }
        for (size_t l = 0; l < scene.lights.size(); ++l)
        {
            block(PackageSection::Lights, l);
            if (scene.lights[l].nodeIndex >= nodeCount)
                return fail("node %u is out of range (%zu nodes)", scene.lights[l].nodeIndex, nodeCount);
        }
    }

    // Timeline events are checked whether or not there are nodes, so with none every event is
    // refused.
    for (size_t f = 0; f < scene.timeline.size(); ++f)
    {
        block(PackageSection::Timeline, f);
        const auto& events = scene.timeline[f].events;
        for (size_t e = 0; e < events.size(); ++e)
        {
            const TimelineEventRecord& event = events[e];
            // Events of unknown kinds are skipped when they play, but the scene looks up the node of
            // every event as it loads them.
            if (event.nodeIndex >= nodeCount)
                return fail("event %zu: node %u is out of range (%zu nodes)", e, event.nodeIndex, nodeCount);
            const bool needsCamera = event.eventType == TimelineEventRecord::FieldOfView ||
                                     event.eventType == TimelineEventRecord::CameraSwitch;
            // Field of view and camera switch events must name a node marked in isCamera.
            if (needsCamera && !isCamera[event.nodeIndex])
                return fail("event %zu of type %u: node %u is not a camera", e, event.eventType,
                            event.nodeIndex);
        }
    }

    for (size_t c = 0; c < scene.clips.size(); ++c)
    {
        setContext(PackageSection::NodeAnimations, "clip", static_cast<int64_t>(c));
        // A clip must animate an existing node; with no nodes every clip is refused.
        if (scene.clips[c].header.nodeIndex >= nodeCount)
            return fail("node %llu is out of range (%zu nodes)",
                        static_cast<unsigned long long>(scene.clips[c].header.nodeIndex), nodeCount);
    }
    for (size_t f = 0; f < scene.animationFrames.size(); ++f)
    {
        setContext(PackageSection::NodeAnimations, "frame", static_cast<int64_t>(f));
        // Each clip change must name a clip read from this section.
        for (const ClipChangeRecord& change : scene.animationFrames[f].changes)
            if (change.clipIndex >= scene.clips.size())
                return fail("clip %u is out of range (%zu clips)", change.clipIndex, scene.clips.size());
    }
    // All scene checks passed: the last context is cleared.
    m_error = {};
    return true;
}

} // namespace ts

/*
 * Serialises an AssetPackage into one contiguous byte buffer: a zeroed header slot first, then
 * every section in index order, and finally the real header encoded over the slot once each
 * section's offset and size are known. ByteSink owns the growing buffer and encodes records and
 * 32-bit words into it through encodeRecord and RecordEncoder. writeBlocks wraps each list item in
 * a block whose first word is back-patched with the block's byte length, and writeSection chooses
 * the layout for each section. writePackageFile hands the finished buffer to an atomic file write
 * and turns a failure into a message.
 */
#include "tools/packagewriter/PackageWriter.h"

#include "platform/AtomicFile.h"

#include <cstring>

namespace ts
{

namespace
{

// Append-only buffer: each write first grows the vector with zero bytes and then encodes into
// them, so any gap (putZeros) reads as 0. Positions returned by grow are indices, not pointers, so
// they stay valid for patchWord after later growth reallocates the vector.
class ByteSink
{
  public:
    size_t size() const { return m_bytes.size(); }

    // Record types must provide kSize; encodeRecord receives the start of kSize freshly zeroed
    // bytes at the end of the buffer.
    template <class Record> void put(const Record& record)
    {
        const size_t at = grow(Record::kSize);
        encodeRecord(record, m_bytes.data() + at);
    }
    void putWord(uint32_t value)
    {
        const size_t at = grow(4);
        RecordEncoder(m_bytes.data() + at)(value);
    }
    void putWords(const std::vector<uint32_t>& values)
    {
        for (uint32_t value : values)
            putWord(value);
    }
    void putBytes(const void* data, size_t count)
    {
        const size_t at = grow(count);
        if (count > 0)
            std::memcpy(m_bytes.data() + at, data, count);
    }
    void putZeros(size_t count) { grow(count); }
    // Overwrites four bytes already written; `at` must be no more than size() − 4, since nothing
    // is bounds-checked here.
    void patchWord(size_t at, uint32_t value) { RecordEncoder(m_bytes.data() + at)(value); }
    // Moves the buffer out to the caller; the sink is not meant to be used afterwards.
    std::vector<uint8_t> take() { return std::move(m_bytes); }

  private:
    size_t grow(size_t count)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + count, 0);
        return at;
    }
    std::vector<uint8_t> m_bytes;
};

// Narrows a size to the format's 32-bit count fields with a plain cast.
uint32_t count32(size_t count)
{
    return static_cast<uint32_t>(count);
}

// Writes one block per item; the block's leading blockSize is filled in once the block is complete.
template <class Item, class WriteBlock>
void writeBlocks(ByteSink& sink, const std::vector<Item>& items, WriteBlock&& writeBlock)
{
    for (const Item& item : items)
    {
        // The block's first four bytes are whatever writeBlock wrote first; they are overwritten
        // with the block's total length, header included. For example, a texture with header size
        // H and two levels of 16 and 4 bytes gets H + 8 + 20.
        const size_t start = sink.size();
        writeBlock(item);
        sink.patchWord(start, count32(sink.size() - start));
    }
}

// Per texture: the header, then one 32-bit length for each mip level, then the levels' bytes in
// the same order. Plain and layered textures share this layout.
void writeTextures(ByteSink& sink, const std::vector<PackageTexture>& textures)
{
    writeBlocks(sink, textures,
                [&](const PackageTexture& texture)
                {
                    sink.put(texture.header);
                    for (const auto& level : texture.levels)
                        sink.putWord(count32(level.size()));
                    for (const auto& level : texture.levels)
                        sink.putBytes(level.data(), level.size());
                });
}

void writeSection(ByteSink& sink, PackageSection section, const AssetPackage& package)
{
    const PackageScene& scene = package.scene;
    switch (section)
    {
    case PackageSection::Textures:
        writeTextures(sink, package.textures);
        break;
    case PackageSection::LayeredTextures:
        writeTextures(sink, package.layeredTextures);
        break;
    case PackageSection::Shaders:
        writeBlocks(sink, package.shaders,
                    [&](const PackageShader& shader)
                    {
                        // Only codeSize is taken from the code's length; the other header fields
                        // pass through unchanged.
                        ShaderBlockHeader h = shader.header;
                        h.codeSize = count32(shader.code.size());
                        sink.put(h);
                        sink.putBytes(shader.code.data(), shader.code.size());
                    });
        break;
    case PackageSection::VertexLayouts:
        writeBlocks(sink, package.vertexLayouts,
                    [&](const PackageVertexLayout& layout)
                    {
                        // The count that follows the header is the number of format words written
                        // right after it.
                        sink.put(VertexLayoutBlockHeader{0, count32(layout.formats.size())});
                        sink.putWords(layout.formats);
                    });
        break;
    case PackageSection::Meshes:
        writeBlocks(sink, package.meshes,
                    [&](const PackageMesh& mesh)
                    {
                        MeshBlockHeader h = mesh.header;
                        // The word count is the byte length divided by 4, and only that many words
                        // are written. A 130-byte vertex buffer therefore gives 32 words and 128
                        // bytes.
                        h.vertexWordCount = count32(mesh.vertices.size() / 4);
                        h.indexCount = count32(mesh.indices.size());
                        sink.put(h);
                        sink.putBytes(mesh.vertices.data(), size_t{h.vertexWordCount} * 4);
                        sink.putWords(mesh.indices);
                    });
        break;
    case PackageSection::Effects:
        writeBlocks(sink, package.effects,
                    [&](const PackageEffect& effect)
                    {
                        // stageCount and bindingCount come from the lists; the stage records
                        // follow the header, then the binding records.
                        EffectBlockHeader h = effect.header;
                        h.stageCount = count32(effect.stages.size());
                        h.bindingCount = count32(effect.bindings.size());
                        sink.put(h);
                        for (const EffectStageRecord& stage : effect.stages)
                            sink.put(stage);
                        for (const EffectBindingRecord& binding : effect.bindings)
                        {
                            sink.put(binding);
                            // Each binding record is followed by itemCount × kItemSize zero bytes;
                            // nothing of the package fills them.
                            sink.putZeros(size_t{binding.itemCount} * EffectBindingRecord::kItemSize);
                        }
                    });
        break;
    case PackageSection::MaterialBindings:
        writeBlocks(sink, package.materialBindings,
                    [&](const PackageMaterialBinding& binding)
                    {
                        MaterialBindingBlockHeader h = binding.header;
                        h.valueCount = count32(binding.values.size());
                        sink.put(h);
                        sink.putWords(binding.values);
                    });
        break;
    case PackageSection::Materials:
        writeBlocks(sink, package.materials,
                    [&](const PackageMaterial& material)
                    {
                        MaterialBlockHeader h = material.header;
                        h.bindingRefCount = count32(material.bindingRefs.size());
                        sink.put(h);
                        sink.putWords(material.bindingRefs);
                    });
        break;
    case PackageSection::Samplers:
        writeBlocks(sink, package.samplers, [&](const SamplerBlockHeader& sampler) { sink.put(sampler); });
        break;
    case PackageSection::NameLinks:
        writeBlocks(sink, package.nameLinks, [&](const NameLinkBlockHeader& link) { sink.put(link); });
        break;
    case PackageSection::SceneNodes:
        // An empty node list leaves the section empty, without even the topLevelStart word, so the
        // header records size 0 for it.
        if (scene.nodes.empty())
            break;
        // topLevelStart comes before the first node block and lies outside every block.
        sink.putWord(scene.topLevelStart);
        writeBlocks(sink, scene.nodes,
                    [&](const PackageSceneNode& node)
                    {
                        SceneNodeBlockHeader h = node.header;
                        h.materialCount = count32(node.materials.size());
                        h.childCount = count32(node.children.size());
                        sink.put(h);
                        // meshIndex is written only for a node that has materials, so a reader
                        // must use materialCount to know whether the mesh word is there.
                        if (!node.materials.empty())
                        {
                            sink.putWord(node.meshIndex);
                            sink.putWords(node.materials);
                        }
                        sink.putWords(node.children);
                    });
        break;
    case PackageSection::Cameras:
        writeBlocks(sink, scene.cameras, [&](const CameraBlockHeader& camera) { sink.put(camera); });
        break;
    case PackageSection::Lights:
        writeBlocks(sink, scene.lights, [&](const LightBlockHeader& light) { sink.put(light); });
        break;
    case PackageSection::Timeline:
        writeBlocks(sink, scene.timeline,
                    [&](const PackageTimelineFrame& frame)
                    {
                        TimelineBlockHeader h = frame.header;
                        h.eventCount = count32(frame.events.size());
                        sink.put(h);
                        for (TimelineEventRecord event : frame.events)
                        {
                            // `event` is a copy, so forcing recordSize leaves the package's own
                            // records untouched.
                            event.recordSize = TimelineEventRecord::kSize;
                            sink.put(event);
                        }
                    });
        break;
    case PackageSection::NodeAnimations:
    {
        // Without hasAnimations the section stays empty, even if clips or frames exist.
        if (!scene.hasAnimations)
            break;
        AnimationBlockHeader h = scene.animationHeader;
        // The animation counts are signed 32-bit casts, unlike the count32 fields used elsewhere.
        h.clipCount = static_cast<int32_t>(scene.clips.size());
        h.frameCount = static_cast<int32_t>(scene.animationFrames.size());
        sink.put(h);
        // All clips come first, each followed by its position, rotation and scale keys in that
        // order. All frame records with their changes follow after every clip.
        for (const PackageAnimationClip& clip : scene.clips)
        {
            AnimationClipHeader ch = clip.header;
            ch.positionKeyCount = static_cast<int32_t>(clip.positionKeys.size());
            ch.rotationKeyCount = static_cast<int32_t>(clip.rotationKeys.size());
            ch.scaleKeyCount = static_cast<int32_t>(clip.scaleKeys.size());
            sink.put(ch);
            for (const VectorKeyRecord& key : clip.positionKeys)
                sink.put(key);
            for (const RotationKeyRecord& key : clip.rotationKeys)
                sink.put(key);
            for (const VectorKeyRecord& key : clip.scaleKeys)
                sink.put(key);
        }
        for (const PackageAnimationFrame& frame : scene.animationFrames)
        {
            AnimationFrameHeader fh = frame.header;
            fh.changeCount = static_cast<int32_t>(frame.changes.size());
            sink.put(fh);
            for (const ClipChangeRecord& change : frame.changes)
                sink.put(change);
        }
        break;
    }
    case PackageSection::Strings:
        // Not block-wrapped: each string is a 32-bit length followed by its bytes, with no
        // terminator and no padding. The next length can therefore start at any offset.
        for (const std::string& text : package.strings)
        {
            sink.putWord(count32(text.size()));
            sink.putBytes(text.data(), text.size());
        }
        break;
    }
}

} // namespace

std::vector<uint8_t> writePackage(const AssetPackage& package)
{
    ByteSink sink;
    PackageHeader header;
    header.flags = package.header.flags;
    // The reserved zero bytes make every section offset an absolute file offset. A section that
    // writes nothing is recorded with the current offset and size 0.
    sink.putZeros(PackageHeader::kSize);
    for (uint32_t i = 0; i < kPackageSectionCount; ++i)
    {
        const size_t start = sink.size();
        writeSection(sink, static_cast<PackageSection>(i), package);
        header.sections[i] = {start, sink.size() - start};
    }
    std::vector<uint8_t> bytes = sink.take();
    // The header is encoded over the reserved first kSize bytes, which exist because of the
    // putZeros above.
    encodeRecord(header, bytes.data());
    return bytes;
}

bool writePackageFile(const AssetPackage& package, const std::string& path, std::string* error)
{
    const std::vector<uint8_t> bytes = writePackage(package);
    // writeFileAtomically is asked for mode 0666. The error text is filled only on failure and
    // only when `error` is non-null, in the form "cannot <step> <path>: <system message>".
    const platform::FileWriteError failure = platform::writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0666);
    if (failure && error)
        *error = std::string("cannot ") + failure.step + " " + path + ": " + std::strerror(failure.code);
    return !failure;
}

} // namespace ts

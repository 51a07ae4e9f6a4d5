/*
 * Builds a small in-memory ts::AssetPackage for tests, with a few entries in each list: strings,
 * textures, shaders, a vertex layout, a mesh, an effect, a material, a sampler, and a scene with a
 * camera, light, timeline and animation clip. Entries refer to one another and to the string table
 * by index, so reordering any list changes what the others point at. Two helpers let tests alter
 * encoded package bytes: patchU32 overwrites a 32-bit value, and sectionOffset finds where a
 * section starts.
 */
#include "support/sample_package/SamplePackage.h"

#include <cstdint>
#include <cstring>
#include <numeric>

namespace
{
#include "sample_package/SampleShader_frag.h"
#include "sample_package/SampleShader_vert.h"
} // namespace

namespace testpkg
{

namespace
{

// Copies the raw bytes of a word array in host byte order; sizeof gives bytes, not words, so a
// 10-word array yields 40 bytes.
template <size_t Words> std::vector<uint8_t> codeOf(const uint32_t (&words)[Words])
{
    std::vector<uint8_t> bytes(sizeof(words));
    std::memcpy(bytes.data(), words, sizeof(words));
    return bytes;
}

std::vector<uint8_t> filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

} // namespace

ts::AssetPackage samplePackage()
{
    using namespace ts;
    AssetPackage p;
    p.strings = {"brick", "OPAQUE", "lit", "wall", "box", "camera", "sun", "root", "sky"};

    PackageTexture brick;
    brick.header = {0, 3 /* RGBA8 */, TextureBlockHeader::Type2D, 4, 4, 1, 3, 1, 0};
    // The 4x4 RGBA8 chain has three levels of 4-byte texels, 4x4, 2x2 and 1x1, giving 64, 16 and 4
    // bytes, each with its own fill value.
    brick.levels = {filled(64, 1), filled(16, 2), filled(4, 3)};
    p.textures.push_back(brick);

    PackageTexture sky;
    sky.header = {0, 3, TextureBlockHeader::TypeCube, 2, 2, 1, 2, 6, 8};
    // Levels are stored mip by mip, six faces per mip, each face filled with 10*mip+layer; mip 1,
    // face 5 is 4 bytes of value 15.
    for (uint8_t mip = 0; mip < 2; ++mip)
        for (uint8_t layer = 0; layer < 6; ++layer)
            sky.levels.push_back(filled(mip == 0 ? 16 : 4, 10 * mip + layer));
    p.layeredTextures.push_back(sky);

    // sample.vert and sample.frag: what the "lit" effect below lists, and nothing else.
    PackageShader vertex;
    vertex.code = codeOf(kSampleShader_vert);
    PackageShader fragment;
    fragment.code = codeOf(kSampleShader_frag);
    p.shaders = {vertex, fragment};

    p.vertexLayouts = {{{52 /* float3 */, 51 /* float2 */}}};

    PackageMesh triangle;
    triangle.header.radius = 1.5f;
    // Three vertices of 20 bytes each, which is float3 plus float2 (12 + 8); iota fills bytes 1 to
    // 60 so every byte is distinct.
    triangle.vertices.resize(3 * 20);
    std::iota(triangle.vertices.begin(), triangle.vertices.end(), uint8_t{1});
    triangle.indices = {0, 1, 2};
    p.meshes.push_back(triangle);

    PackageEffect lit;
    lit.header.vertexLayoutIndex = 0;
    // String index 2 is "lit".
    lit.header.nameIndex = 2;
    lit.stages = {{ShaderBlockHeader::Vertex, 0}, {ShaderBlockHeader::Fragment, 1}};
    lit.bindings = {
        {0, 0, 0, ShaderBlockHeader::Fragment, 0, EffectBindingRecord::Texture, 0, 1, 0},
        {0, 0, 1, ShaderBlockHeader::Fragment, 0, EffectBindingRecord::LayeredTexture, 1, 1, 0},
        {0, 1, 0, ShaderBlockHeader::Vertex, 7, EffectBindingRecord::UniformBufferDynamic, 2, 1, 2},
    };
    p.effects.push_back(lit);

    p.materialBindings = {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 1, 0}, {0, 0}}};
    PackageMaterial wall;
    wall.header = {0, 0, 0, 0, 3};
    wall.bindingRefs = {0, 1};
    p.materials.push_back(wall);

    SamplerBlockHeader sampler;
    sampler.mipmapMode = 2;
    sampler.minFilter = sampler.magFilter = 1;
    sampler.maxLod = 1000.f;
    sampler.anisotropyEnable = 1;
    p.samplers.push_back(sampler);
    p.nameLinks.push_back({0, 1, 0, 0});

    // Nodes 0 to 2 hang below node 3, the only top-level node.
    PackageScene& s = p.scene;
    s.topLevelStart = 4;
    s.nodes.resize(4);
    // Name indices 4 to 7 pick "box", "camera", "sun" and "root" from the string table.
    s.nodes[0].header.nameIndex = 4;
    s.nodes[0].meshIndex = 0;
    s.nodes[0].materials = {0};
    s.nodes[1].header.nameIndex = 5;
    s.nodes[2].header.nameIndex = 6;
    s.nodes[3].header.nameIndex = 7;
    s.nodes[3].children = {0, 1, 2};

    CameraBlockHeader camera;
    camera.nodeIndex = 1;
    camera.horizontalFov = 1.5707964f;
    camera.nearPlane = 0.1f;
    camera.farPlane = 100.f;
    camera.aspect = 1.7777778f;
    camera.targetNodeIndex = 0;
    camera.isCurrent = 1;
    s.cameras.push_back(camera);
    LightBlockHeader sun;
    sun.nodeIndex = 2;
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.f;
    sun.intensity = 3.f;
    sun.direction[1] = -1.f;
    s.lights.push_back(sun);

    PackageTimelineFrame first;
    TimelineEventRecord move;
    move.nodeIndex = 0;
    move.endTime = 1.f;
    move.eventType = TimelineEventRecord::Translation;
    move.to[0] = 5.f;
    TimelineEventRecord cut;
    cut.nodeIndex = 1;
    cut.eventType = TimelineEventRecord::CameraSwitch;
    first.events = {move, cut};
    // The second frame holds no events.
    s.timeline = {first, PackageTimelineFrame{}};

    PackageAnimationClip spin;
    spin.header.nodeIndex = 0;
    spin.positionKeys = {{0.f, {0, 0, 0}}};
    spin.rotationKeys = {{0.f, {0, 0, 0, 1}}, {1.f, {0, 1, 0, 0}}};
    spin.scaleKeys = {{0.f, {1, 1, 1}}};
    s.clips.push_back(spin);
    PackageAnimationFrame start;
    start.changes = {{0, ClipChangeRecord::Start}};
    // As with the timeline, the second frame lists no changes.
    s.animationFrames = {start, PackageAnimationFrame{}};
    return p;
}

void patchU32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t value)
{
    // Writes the least significant byte first, so 0x01020304 lands as 04 03 02 01; at() throws
    // std::out_of_range if any of the four bytes falls past the end.
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t sectionOffset(const std::vector<uint8_t>& bytes, ts::PackageSection section)
{
    // Decodes the package header from the first bytes of the buffer and returns the offset
    // recorded there for the given section.
    return ts::decodeRecord<ts::PackageHeader>(bytes.data()).section(section).offset;
}

} // namespace testpkg

#pragma once

// The contents of a scene package as plain data: what the package reader yields after checking a
// file, and what the package writer turns into a file. No GPU object is involved.
//
// Count and size fields of the headers (blockSize, attributeCount, codeSize, valueCount, ...)
// mirror the lists next to them; the writer fills them in, the reader has checked them.

#include "loader/PackageRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts
{

struct PackageTexture
{
    TextureBlockHeader header;
    // One entry per stored level; for a layered texture entry m * layerCount + l is level m of layer l.
    std::vector<std::vector<uint8_t>> levels;
};

struct PackageShader
{
    ShaderBlockHeader header;
    std::vector<uint8_t> code;
};

struct PackageVertexLayout
{
    std::vector<uint32_t> formats;
};

struct PackageMesh
{
    MeshBlockHeader header;
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
};

struct PackageEffect
{
    EffectBlockHeader header;
    std::vector<EffectStageRecord> stages;
    std::vector<EffectBindingRecord> bindings;
};

struct PackageMaterialBinding
{
    MaterialBindingBlockHeader header;
    std::vector<uint32_t> values;
};

struct PackageMaterial
{
    MaterialBlockHeader header;
    std::vector<uint32_t> bindingRefs;
};

struct PackageSceneNode
{
    SceneNodeBlockHeader header;
    uint32_t meshIndex = 0;          // only meaningful when materials is not empty
    std::vector<uint32_t> materials; // a mesh node when not empty
    std::vector<uint32_t> children;
};

struct PackageTimelineFrame
{
    TimelineBlockHeader header;
    std::vector<TimelineEventRecord> events;
};

struct PackageAnimationClip
{
    AnimationClipHeader header;
    std::vector<VectorKeyRecord> positionKeys;
    std::vector<RotationKeyRecord> rotationKeys;
    std::vector<VectorKeyRecord> scaleKeys;
};

struct PackageAnimationFrame
{
    AnimationFrameHeader header;
    std::vector<ClipChangeRecord> changes;
};

struct PackageScene
{
    uint32_t topLevelStart = 1;
    std::vector<PackageSceneNode> nodes;
    std::vector<CameraBlockHeader> cameras;
    std::vector<LightBlockHeader> lights;
    std::vector<PackageTimelineFrame> timeline;
    // Section 14; hasAnimations false leaves the section empty (a package the runner refuses).
    bool hasAnimations = true;
    AnimationBlockHeader animationHeader;
    std::vector<PackageAnimationClip> clips;
    std::vector<PackageAnimationFrame> animationFrames;
};

struct AssetPackage
{
    PackageHeader header;
    std::vector<std::string> strings;
    std::vector<PackageTexture> textures;
    std::vector<PackageTexture> layeredTextures;
    std::vector<PackageShader> shaders;
    std::vector<PackageVertexLayout> vertexLayouts;
    std::vector<PackageMesh> meshes;
    std::vector<PackageEffect> effects;
    std::vector<PackageMaterialBinding> materialBindings;
    std::vector<PackageMaterial> materials;
    std::vector<SamplerBlockHeader> samplers;
    std::vector<NameLinkBlockHeader> nameLinks;
    PackageScene scene;
};

} // namespace ts

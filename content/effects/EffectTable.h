#pragma once

// The routines' effects as every package stores them: a name, the compiled shaders (paths under
// the compiled shader folder, as content/shaders/ holds their sources), the vertex layout and the
// descriptor bindings. Each routine lists its effects in a file of its own
// (<Routine>Effects.cpp, one function) named once in RoutineEffectList.inc. The package builders
// append them with appendEffects, which holds every effect to its SPIR-V before writing anything.

#include "content/shaders/common/litLayout.glsl"
#include "loader/PackageRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts
{
struct AssetPackage;
}

namespace ts::content
{

struct EffectBindingDesc
{
    uint32_t set;
    uint32_t binding;
    uint32_t type;   // EffectBindingRecord::Type
    uint32_t stages; // ShaderBlockHeader::Stage bits that read it
    uint32_t count = 1;
    uint32_t semantic = 0; // a material parameter it takes (7: the albedo texture), or 0
};

struct EffectDesc
{
    std::string name;
    std::string vertexShader;           // e.g. "common/fullscreen.vert.spv"; empty when absent
    std::string fragmentShader;         // empty when absent
    std::string computeShader;          // empty when absent
    std::vector<uint32_t> vertexLayout; // gfx::PixelFormat codes, one per vertex attribute
    std::vector<EffectBindingDesc> bindings;
};

// Stage bits and binding types, short.
constexpr uint32_t kVertex = ShaderBlockHeader::Vertex;
constexpr uint32_t kFragment = ShaderBlockHeader::Fragment;
constexpr uint32_t kCompute = ShaderBlockHeader::Compute;
constexpr uint32_t kImage = EffectBindingRecord::CombinedImageSampler;
// A material's own texture: the package's material bindings fill it when the package loads.
constexpr uint32_t kTexture = EffectBindingRecord::Texture;
constexpr uint32_t kDynamicUniform = EffectBindingRecord::UniformBufferDynamic;
constexpr uint32_t kUniform = EffectBindingRecord::UniformBuffer;
constexpr uint32_t kDynamicStorage = EffectBindingRecord::StorageBufferDynamic;
constexpr uint32_t kStorageImage = EffectBindingRecord::StorageImage;

// Vertex layouts of the shared meshes.
constexpr uint32_t kPositionFormat = 52; // three floats
constexpr uint32_t kTexCoordFormat = 51; // two floats
// The scene meshes' vertex: position, normal, texture coordinates.
const std::vector<uint32_t>& sceneVertexLayout();
// The semantic of a material's albedo texture.
constexpr uint32_t kAlbedoSemantic = 7;

// The shared vertex shader of full-screen effects and the bindings every full-screen effect starts
// with: the first input image at binding 0, the pass's dynamic uniform block at binding 1.
EffectDesc fullscreenEffect(const std::string& name, const std::string& fragmentShader, bool withUniforms);

// A lit surface effect of the opaque and transparent routines: the lit routines' set-0 layout, which
// every chain fills, with the albedo texture at set 2.
constexpr uint32_t kLitShadowMapCount = LIT_SHADOW_MAP_COUNT; // the shaders' count
EffectDesc litEffect(const std::string& name, const std::string& fragmentShader);

// Every routine's effects, routine by routine in list order.
std::vector<EffectDesc> routineEffects();

// The bytes of a compiled shader file; false when it is missing, empty or not whole 32-bit words.
bool readSpirvFile(const std::string& path, std::vector<uint8_t>& bytes);

// Appends the effects with their shaders (each module once) and vertex layouts to the package,
// reading each SPIR-V file from the first of the shader folders that has it. False with a message naming the
// effect when a file is missing or an effect's bindings or vertex layout differ from what its SPIR-V
// declares; the package is then left as it was.
bool appendEffects(AssetPackage& package, const std::vector<EffectDesc>& effects,
                   const std::vector<std::string>& shaderFolders, std::string* error);

} // namespace ts::content

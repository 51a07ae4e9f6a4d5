/*
 * Builds engine resources from a scene package. loadAll reads the package through PackageReader
 * and checks that the device can sample every texture format. It then creates textures, meshes,
 * layered textures, shaders and samplers in one resource pool, allocates the pool, and uploads the
 * staged texture levels and mesh data. Last it builds effects, reserves descriptor sets and builds
 * the materials that use them. The resource lists follow the order of the package's sections, so
 * later steps look resources up by the block indices the package stores. The destructor drops the
 * references, releases and destroys the pool, and frees any staged image data left over.
 */
#include "loader/AssetLoader.h"

#include "Effect.h"
#include "ImageData.h"
#include "Material.h"
#include "Mesh.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "Shader.h"
#include "Texture.h"
#include "app/Logger.h"
#include "loader/PackageReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ts
{

namespace
{

// Maps a package texture type to the image kind it is created with; an array type shares the kind
// of its base type.
uint32_t imageKind(uint32_t type)
{
    switch (type)
    {
    case TextureBlockHeader::Type1D:
    case TextureBlockHeader::Type1DArray:
        return gfx::ImageKind::Image1D;
    case TextureBlockHeader::Type3D:
    case TextureBlockHeader::Type3DArray:
        return gfx::ImageKind::Image3D;
    case TextureBlockHeader::TypeCube:
        return gfx::ImageKind::Cube;
    default:
        return gfx::ImageKind::Image2D; // the reader lets no other type through
    }
}

// Package stage bits to the graphics interface's; unknown bits are dropped.
uint32_t shaderStages(uint32_t packageStages)
{
    static const uint32_t kMap[][2] = {
        {ShaderBlockHeader::Vertex, gfx::ShaderStage::Vertex},
        {ShaderBlockHeader::Fragment, gfx::ShaderStage::Fragment},
        {ShaderBlockHeader::Compute, gfx::ShaderStage::Compute},
        {ShaderBlockHeader::TessellationControl, gfx::ShaderStage::TessellationControl},
        {ShaderBlockHeader::TessellationEvaluation, gfx::ShaderStage::TessellationEvaluation},
        {ShaderBlockHeader::Geometry, gfx::ShaderStage::Geometry},
    };
    // ORs in the graphics stage for each package bit that is set: Vertex | Fragment in the package
    // gives gfx Vertex | Fragment, and a bit missing from kMap adds nothing.
    uint32_t stages = 0;
    for (const auto& [from, to] : kMap)
        if (packageStages & from)
            stages |= to;
    return stages;
}

// Only the four buffer and storage image types get their own value; every other binding type, the
// texture types included, gives 0.
uint32_t descriptorType(uint32_t bindingType)
{
    switch (bindingType)
    {
    case EffectBindingRecord::UniformBufferDynamic:
        return 3;
    case EffectBindingRecord::UniformBuffer:
        return 4;
    case EffectBindingRecord::StorageBufferDynamic:
        return 6;
    case EffectBindingRecord::StorageImage:
        return 7;
    default:
        return 0; // combined image and sampler
    }
}

// "ETC2", "ASTC 4x4", "BC7": the compression a TextureCompression value stands for.
std::string textureFormatName(uint32_t format)
{
    const gfx::PixelFormatInfo& info = gfx::pixelFormatInfo(format);
    switch (info.compression)
    {
    case gfx::Compression::Etc2:
        return "ETC2";
    case gfx::Compression::Eac:
        return "EAC";
    case gfx::Compression::Astc:
        return "ASTC " + std::to_string(info.blockWidth) + "x" + std::to_string(info.blockHeight);
    case gfx::Compression::Bc4:
        return "BC4";
    case gfx::Compression::Bc7:
        return "BC7";
    // None leaves the switch and reaches the fallback text, as does any value the switch does not
    // list.
    case gfx::Compression::None:
        break;
    }
    return "uncompressed";
}

} // namespace

AssetLoader::AssetLoader(std::istream* stream, const std::string& path, ResourceRegistry* registry)
    : m_stream(stream), m_path(path), m_registry(registry)
{
    // Each section descriptor starts as {all ones, 0}, so header holds defined values even when
    // loadAll never reads the package.
    for (PackageSectionDescriptor& section : header.sections)
        section = {~uint64_t{0}, 0};
    // A null or failed stream leaves m_streamUsable false, and loadAll then returns 0 without
    // reading anything.
    if (!m_stream || !m_stream->good())
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "ERROR AssetLoader::AssetLoader: Could not open t_file");
        return;
    }
    m_streamUsable = true;
}

AssetLoader::~AssetLoader()
{
    // The resource references are dropped before the pool that holds their images and buffers is
    // released and destroyed.
    m_textures.clear();
    m_meshes.clear();
    m_shaders.clear();
    m_effects.clear();
    m_materials.clear();
    m_samplers.clear();
    if (m_pool)
    {
        // The pool's images and buffers go now, whoever still refers to their resources.
        m_pool->release();
        m_registry->destroyResourcePool(m_pool);
    }
    m_layeredTextures.clear();
    // Frees any levels still staged; after a finished loadAll both lists are empty, because upload
    // clears them.
    for (auto* staging : {&m_textureStaging, &m_layeredStaging})
        for (auto& list : *staging)
            for (ImageData* level : list)
                delete level;
}

bool AssetLoader::fail(const char* format, ...)
{
    // The message is formatted into 1024 bytes, and vsnprintf cuts longer text; returning false
    // lets callers write return fail(...), which becomes 0 in loadAll.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    Logger::instance().log(LogLevel::Error, 2048, "Broken scene package %s: %s", m_path.c_str(), text);
    return false;
}

int AssetLoader::loadAll()
{
    if (!m_registry)
        return fail("there is no resource registry to load into");
    // The pool is created before the stream check, so once a registry exists the destructor always
    // has a pool to release.
    m_pool = m_registry->createResourcePool();
    if (!m_streamUsable)
        return 0;

    AssetPackage package;
    PackageReader reader(*m_stream);
    const bool sound = reader.readAll(package);
    // The header is copied even when reading fails, so callers can still look at what was read.
    header = reader.header();
    if (!sound)
    {
        fail("%s", reader.error().describe().c_str());
        return 0;
    }
    // strings becomes the public member that later steps use to resolve name indices; clearing the
    // moved-from vector leaves it in a known empty state.
    strings = std::move(package.strings);
    package.strings.clear();
    // Both texture sections are checked before anything is created, so an unsupported format
    // leaves only the empty pool behind.
    if (!deviceSamples(package.textures) || !deviceSamples(package.layeredTextures))
        return 0;

    // Every texture image and mesh buffer is created in the pool before the single allocate call,
    // and every upload comes after it.
    createTextures(package.textures, false, m_textures, m_textureStaging);
    createMeshes(package);
    createTextures(package.layeredTextures, true, m_layeredTextures, m_layeredStaging);
    createShaders(package);
    createSamplers(package);

    m_pool->allocate();
    upload(m_textures, m_textureStaging);
    // m_meshes holds one mesh per package mesh block, in order, so index i pairs each mesh with
    // its source data.
    for (size_t i = 0; i < m_meshes.size(); ++i)
    {
        m_meshes[i]->uploadIndices(package.meshes[i].indices.data());
        m_meshes[i]->uploadVertices(package.meshes[i].vertices.data());
    }
    upload(m_layeredTextures, m_layeredStaging);

    // Effects need the shaders; materials need the effects, textures, samplers and the descriptor
    // sets reserved just before them.
    if (!buildEffects(package))
        return 0;
    reserveDescriptorSets(package);
    buildMaterials(package);
    linkRenderSets(package);
    // The scene is moved out last, so getScene stays empty whenever loadAll returns early.
    m_scene = std::move(package.scene);
    return 1;
}

bool AssetLoader::deviceSamples(const std::vector<PackageTexture>& textures) const
{
    gfx::Device* device = m_registry->getDevice();
    // Without a device no format is checked and every texture passes.
    if (!device)
        return true;
    // Stops at the first texture the device cannot sample.
    for (const PackageTexture& texture : textures)
    {
        const uint32_t format = texture.header.format;
        if (gfx::canSampleFormat(device, format))
            continue;
        // Packages differ in their texture compression only; the user picks another one.
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "The device cannot sample the texture format %s (pixel format %u) of the scene "
                               "package %s, texture \"%s\": choose a TextureCompression the device offers.",
                               textureFormatName(format).c_str(), format, m_path.c_str(),
                               strings[texture.header.nameIndex].c_str());
        return false;
    }
    return true;
}

void AssetLoader::createTextures(std::vector<PackageTexture>& source, bool layered,
                                 std::vector<ResourceRef<Texture>>& list,
                                 std::vector<std::vector<ImageData*>>& staging)
{
    for (PackageTexture& texture : source)
    {
        const TextureBlockHeader& h = texture.header;
        // A layer count of 0 is treated as 1.
        const uint32_t layers = std::max(h.layerCount, 1u);
        std::vector<ImageData*> levels;
        levels.reserve(texture.levels.size());
        for (size_t entry = 0; entry < texture.levels.size(); ++entry)
        {
            // Layered entries run level by level, so entry / layers is the mip level: with 6
            // layers, entry 13 is level 2 of layer 1. A non-layered texture stores one entry per
            // level.
            const uint32_t mip = static_cast<uint32_t>(layered ? entry / layers : entry);
            // Each level halves the extent but never goes below 1: a width of 100 gives 25 at
            // level 2 and 1 at level 7.
            const uint32_t width = std::max(1u, h.width >> mip);
            const uint32_t height = std::max(1u, h.height >> mip);
            std::vector<uint8_t>& bytes = texture.levels[entry];
            // Only non-layered textures deeper than 1 get three-dimensional level data, and their
            // depth halves per level like width and height.
            if (!layered && h.depth > 1)
                levels.push_back(new ImageData(bytes.data(), bytes.size(), width, height,
                                               std::max(1u, h.depth >> mip), h.format));
            else
                levels.push_back(new ImageData(bytes.data(), bytes.size(), width, height, h.format));
            bytes = {};
        }
        ResourceRef<Texture> made = m_registry->createTexture(strings[h.nameIndex]);
        // The image is a transfer destination for the later upload and is sampled by shaders.
        made->createImage(m_pool, imageKind(h.type), h.width, h.height, h.depth, h.format, h.mipCount, layers,
                          gfx::ImageUsage::TransferDst | gfx::ImageUsage::Sampled);
        list.push_back(std::move(made));
        // staging stays parallel to list: staging[i] holds the levels of list[i] until upload.
        staging.push_back(std::move(levels));
    }
}

void AssetLoader::createMeshes(const AssetPackage& package)
{
    for (const PackageMesh& source : package.meshes)
    {
        const MeshBlockHeader& h = source.header;
        const std::vector<uint32_t>& formats = package.vertexLayouts[h.layoutIndex].formats;
        // vertexWordCount counts 32-bit words, so dividing by stride / 4 gives the vertex count: a
        // stride of 32 is 8 words per vertex, and 240 words make 30 vertices.
        const uint64_t stride = Mesh::calculateBufferSize(formats.data(), formats.size());
        const uint64_t vertexCount = h.vertexWordCount / (stride / 4);
        ResourceRef<Mesh> mesh = m_registry->createMesh();
        // Indices are 32-bit unsigned, matching PackageMesh::indices; both buffers are transfer
        // destinations that loadAll fills after the pool is allocated.
        mesh->create(m_pool, formats.data(), formats.size(),
                     MeshBufferDesc{gfx::PixelFormat::R32Uint, vertexCount, h.indexCount,
                                    gfx::BufferUsage::TransferDst, gfx::BufferUsage::TransferDst});
        // Center x, y and z, then the radius, taken from the mesh header.
        const float sphere[4] = {h.centerX, h.centerY, h.centerZ, h.radius};
        mesh->setBoundingSphere(sphere);
        m_meshes.push_back(std::move(mesh));
    }
}

void AssetLoader::createShaders(const AssetPackage& package)
{
    m_shaders.reserve(package.shaders.size());
    for (const PackageShader& shader : package.shaders)
    {
        // Stops at the first shader that is not SPIR-V. Shaders after it are not created, so
        // m_shaders can be shorter than the section, and buildEffects reports a stage that names
        // one of them.
        if (shader.header.format != ShaderBlockHeader::kFormatSpirv)
        {
            Logger::instance().log(LogLevel::Error, 2048,
                                   "Error: Unknown Shader Format. (only SPIRV supported.)");
            return;
        }
        // Copying into a uint32_t vector gives the SPIR-V words their natural alignment; the size
        // given to createShader is the byte count.
        std::vector<uint32_t> words(shader.code.size() / 4); // the reader checked whole words
        std::memcpy(words.data(), shader.code.data(), words.size() * 4);
        m_shaders.push_back(m_registry->createShader(words.data(), shader.code.size()));
    }
}

void AssetLoader::createSamplers(const AssetPackage& package)
{
    for (const SamplerBlockHeader& s : package.samplers)
    {
        // Fields go in SamplerDesc's positional order; each enable flag becomes true for any
        // nonzero value.
        const gfx::SamplerDesc desc{s.mipmapMode,
                                    s.minFilter,
                                    s.magFilter,
                                    s.addressModeU,
                                    s.addressModeV,
                                    s.addressModeW,
                                    s.maxAnisotropy,
                                    s.mipLodBias,
                                    s.minLod,
                                    s.maxLod,
                                    s.anisotropyEnable != 0,
                                    s.compareEnable != 0,
                                    s.compareOp,
                                    s.borderColor};
        m_samplers.push_back(m_registry->createSampler(desc));
    }
}

void AssetLoader::upload(std::vector<ResourceRef<Texture>>& list,
                         std::vector<std::vector<ImageData*>>& staging)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->upload(staging[i].data(), ~0u, ~0u);
        // The levels are freed right after their texture's upload call.
        for (ImageData* level : staging[i])
            delete level;
    }
    // Clearing the list keeps the destructor from deleting the same levels a second time.
    staging = {};
}

bool AssetLoader::buildEffects(const AssetPackage& package)
{
    for (size_t e = 0; e < package.effects.size(); ++e)
    {
        const PackageEffect& source = package.effects[e];
        const EffectBlockHeader& h = source.header;
        // One binding list per descriptor set, indexed by the record's set number.
        std::vector<gfx::DescriptorBinding> sets[EffectBindingRecord::kSetCount];
        std::vector<EffectBindingRecord> semantics;

        // Going through c_str() cuts the name at its first NUL; an effect with no name index is
        // created unnamed.
        ResourceRef<Effect> effect = h.nameIndex != kNoIndex
                                         ? m_registry->createEffect(std::string(strings[h.nameIndex].c_str()))
                                         : m_registry->createEffect();
        for (const EffectBindingRecord& record : source.bindings)
        {
            // A fifth value of 0, 1 or 2 becomes 1, 2 or 3; any larger value becomes 0.
            const uint32_t fifth = record.fifth <= 2 ? record.fifth + 1 : 0;
            sets[record.set].push_back(gfx::DescriptorBinding{descriptorType(record.type),
                                                              shaderStages(record.stages), record.arrayCount,
                                                              record.binding, fifth});
            // Only records with a nonzero semantic are kept, so they can be bound once the set
            // layouts exist.
            if (record.semantic != 0)
                semantics.push_back(record);
        }
        // A vertex layout index outside the list leaves the effect with no vertex attributes.
        if (h.vertexLayoutIndex < package.vertexLayouts.size())
        {
            const std::vector<uint32_t>& formats = package.vertexLayouts[h.vertexLayoutIndex].formats;
            effect->setVertexLayout(formats.data(), formats.size());
        }
        else
        {
            effect->setVertexLayout(nullptr, 0);
        }
        for (size_t s = 0; s < source.stages.size(); ++s)
        {
            const EffectStageRecord& stage = source.stages[s];
            // A shader block of another format ended shader creation; what follows it was never made.
            if (stage.shaderIndex >= m_shaders.size())
                return fail(
                    "section 5 (Effects), block %zu: stage record %zu names shader %u, which was not made "
                    "(%zu SPIR-V shaders precede the first of another format)",
                    e, s, stage.shaderIndex, m_shaders.size());
            effect->setShader(shaderStages(stage.stage), m_shaders[stage.shaderIndex].get(), nullptr);
        }
        // setCount counts only the non-empty sets, while counts and records always cover all
        // kSetCount sets.
        uint64_t setCount = 0;
        uint64_t counts[EffectBindingRecord::kSetCount] = {};
        const gfx::DescriptorBinding* records[EffectBindingRecord::kSetCount] = {};
        for (uint32_t set = 0; set < EffectBindingRecord::kSetCount; ++set)
        {
            counts[set] = sets[set].size();
            records[set] = sets[set].data();
            setCount += sets[set].empty() ? 0 : 1;
        }
        effect->setDescriptorSetLayouts(setCount, counts, records);
        // Semantic bindings are set only after setDescriptorSetLayouts, and they use set and
        // binding numbers from those layouts.
        for (const EffectBindingRecord& record : semantics)
            effect->setSemanticBinding(record.semantic, record.set, record.binding);
        m_effects.push_back(std::move(effect));
    }
    return true;
}

void AssetLoader::reserveDescriptorSets(const AssetPackage& package)
{
    // Per effect: how many materials use it, and the set index of the last of them.
    struct Use
    {
        uint64_t count = 0;
        uint32_t lastSet = 0;
    };
    std::vector<Use> uses(m_effects.size());
    std::vector<size_t> order;
    for (const PackageMaterial& material : package.materials)
    {
        Use& use = uses[material.header.effectIndex];
        // order keeps the effects in the order of their first material: materials using effects 2,
        // 0, 2 give order {2, 0} with counts 2 and 1.
        if (use.count++ == 0)
            order.push_back(material.header.effectIndex);
        use.lastSet = material.header.setIndex;
    }
    for (size_t effectIndex : order)
    {
        Effect* effect = m_effects[effectIndex].get();
        const Use& use = uses[effectIndex];
        // Reserves one set per material using the effect, from the layout of the last material's
        // set. This happens only when that set exists and has bindings, the same test
        // buildMaterials makes before it writes a set.
        if (use.lastSet < effect->getDescriptorSetCount() && effect->getBindingCount(use.lastSet) > 0)
            m_registry->getAllocator().reserveSets(effect->getDescriptorSetLayoutId(use.lastSet), use.count);
    }
}

void AssetLoader::buildMaterials(const AssetPackage& package)
{
    for (const PackageMaterial& source : package.materials)
    {
        const MaterialBlockHeader& h = source.header;
        // An empty name counts as no name.
        const bool named = h.nameIndex != kNoIndex && !strings[h.nameIndex].empty();
        ResourceRef<Material> material =
            named ? m_registry->createMaterial(strings[h.nameIndex]) : m_registry->createMaterial();
        Effect* effect = m_effects[h.effectIndex].get();
        material->setEffect(effect);
        // Sets beyond the effect's own have no bindings (the reader allows only sets 0 to 2 without gaps).
        if (h.setIndex >= effect->getDescriptorSetCount() || effect->getBindingCount(h.setIndex) == 0)
        {
            // Such a material keeps only its effect, and no descriptor set is written for it.
            m_materials.push_back(std::move(material));
            continue;
        }
        // views and samplers get the set's binding count up front and never grow, so the addresses
        // stored in writes stay valid.
        const uint32_t room = effect->getBindingCount(h.setIndex);
        std::vector<gfx::DescriptorWrite> writes;
        std::vector<gfx::ImageView*> views(room, nullptr);
        std::vector<gfx::Sampler*> samplers(room, nullptr);
        writes.reserve(room);
        for (uint32_t ref : source.bindingRefs)
        {
            // Each reference picks a material binding block that names an effect binding record.
            // values[0] is the texture index in the section the record's type selects, and
            // values[1] is the sampler index.
            const PackageMaterialBinding& binding = package.materialBindings[ref];
            const EffectBindingRecord& record =
                package.effects[binding.header.effectIndex].bindings[binding.header.bindingIndex];
            Texture* texture = nullptr;
            if (record.takesTexture())
                texture = m_textures[binding.values[0]].get();
            else if (record.takesLayeredTexture())
                texture = m_layeredTextures[binding.values[0]].get();
            // Records that take neither kind of texture add no write.
            if (!texture)
                continue;
            // Slots fill densely in the order of the texture writes, not by binding number.
            const size_t slot = writes.size();
            views[slot] = texture->createImageView()->getView();
            samplers[slot] = m_samplers[binding.values[1]]->getSampler();
            writes.push_back(gfx::DescriptorWrite{nullptr, &samplers[slot], &views[slot], 1, record.binding,
                                                  0, nullptr, nullptr});
        }
        // All writes for the set are applied in one call, even when there are none.
        material->updateDescriptorSet(h.setIndex, writes.data(), writes.size());
        m_materials.push_back(std::move(material));
    }
}

void AssetLoader::linkRenderSets(const AssetPackage& package)
{
    // Each name link gives one material the render set id of its name string.
    for (const NameLinkBlockHeader& link : package.nameLinks)
        m_materials[link.materialIndex]->renderSetId =
            ResourceRegistry::getRenderSetId(strings[link.nameIndex].c_str());
}

std::vector<uint32_t> AssetLoader::getMeshIds() const
{
    std::vector<uint32_t> ids;
    for (const ResourceRef<Mesh>& mesh : m_meshes)
        ids.push_back(mesh->getId());
    return ids;
}

std::vector<uint32_t> AssetLoader::getMaterialIds() const
{
    std::vector<uint32_t> ids;
    for (const ResourceRef<Material>& material : m_materials)
        ids.push_back(material->getId());
    return ids;
}

} // namespace ts

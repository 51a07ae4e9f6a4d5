#pragma once

#include "Resource.h"
#include "loader/AssetPackage.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct ImageData;

namespace ts
{

class ResourceRegistry;
class ResourcePool;
class Texture;
class Mesh;
class Shader;
class Effect;
class Material;
class Sampler;

// Turns the resource sections of a scene package into engine resources, all placed in one pool of
// its own, and keeps them alive for as long as it lives. The whole package, scene sections included,
// is checked before anything is made; a broken package makes nothing.
class AssetLoader
{
  public:
    AssetLoader(std::istream* stream, const std::string& path, ResourceRegistry* registry);
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    // 1 when every resource was made; 0 when the stream was unusable or the package is broken (the
    // Error line names the section and the block).
    int loadAll();

    // Registry ids in section order, one per block.
    std::vector<uint32_t> getMeshIds() const;
    std::vector<uint32_t> getMaterialIds() const;
    // The checked scene sections (10 to 14), filled by a successful loadAll.
    const PackageScene& getScene() const { return m_scene; }

    PackageHeader header;
    std::vector<std::string> strings;

  private:
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // False (after a FatalError line naming the format) when the device cannot sample a texture.
    bool deviceSamples(const std::vector<PackageTexture>& textures) const;
    void createTextures(std::vector<PackageTexture>& source, bool layered,
                        std::vector<ResourceRef<Texture>>& list,
                        std::vector<std::vector<ImageData*>>& staging);
    void createMeshes(const AssetPackage& package);
    void createShaders(const AssetPackage& package);
    void createSamplers(const AssetPackage& package);
    void upload(std::vector<ResourceRef<Texture>>& list, std::vector<std::vector<ImageData*>>& staging);
    bool buildEffects(const AssetPackage& package);
    void reserveDescriptorSets(const AssetPackage& package);
    void buildMaterials(const AssetPackage& package);
    void linkRenderSets(const AssetPackage& package);

    std::istream* m_stream;
    std::string m_path;
    ResourceRegistry* m_registry;
    bool m_streamUsable = false;
    ResourcePool* m_pool = nullptr;
    PackageScene m_scene;

    std::vector<ResourceRef<Texture>> m_textures;
    std::vector<ResourceRef<Texture>> m_layeredTextures;
    std::vector<ResourceRef<Shader>> m_shaders;
    std::vector<ResourceRef<Mesh>> m_meshes;
    std::vector<ResourceRef<Effect>> m_effects;
    std::vector<ResourceRef<Material>> m_materials;
    std::vector<ResourceRef<Sampler>> m_samplers;

    // Only during loadAll: CPU copies waiting for their upload.
    std::vector<std::vector<ImageData*>> m_textureStaging;
    std::vector<std::vector<ImageData*>> m_layeredStaging;
};

} // namespace ts

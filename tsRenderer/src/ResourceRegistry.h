#pragma once

#include "DescriptorSetAllocator.h"
#include "Resource.h"
#include "gfx/Gfx.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts
{

class Texture;
class Mesh;
class Shader;
class Effect;
class Material;
class Sampler;
class ResourcePool;

enum class ResourceKind : uint32_t
{
    Texture = 0,
    Mesh = 1,
    Shader = 2,
    Effect = 3,
    Material = 4,
    Sampler = 5,
};

// The only factory of the engine's GPU resources. Ids are per kind; a name keeps its id for the life
// of the registry. Destruction waits for the next collection so that recorded work can still read it.
class ResourceRegistry
{
  public:
    explicit ResourceRegistry(gfx::Device* device);
    ~ResourceRegistry();

    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    ResourceRef<Texture> createTexture(const std::string& name);
    ResourceRef<Mesh> createMesh();
    ResourceRef<Shader> createShader(const uint32_t* code, uint64_t size);
    ResourceRef<Effect> createEffect(const std::string& name);
    ResourceRef<Effect> createEffect();
    ResourceRef<Material> createMaterial(const std::string& name);
    ResourceRef<Material> createMaterial();
    ResourceRef<Sampler> createSampler(const gfx::SamplerDesc& desc);

    // Id recorded for the name; a new name takes the kind's next id.
    uint32_t getNameId(ResourceKind kind, const std::string& name);

    ResourceRef<Texture> findTexture(const std::string& name);
    ResourceRef<Effect> findEffect(const std::string& name);
    ResourceRef<Material> findMaterial(const std::string& name);
    // The name an effect was created under, or "(unnamed)"; for messages.
    std::string getEffectName(const Effect* effect) const;
    ResourceRef<Texture> getTexture(uint32_t id);
    ResourceRef<Mesh> getMesh(uint32_t id);
    ResourceRef<Material> getMaterial(uint32_t id);

    void queueDestroy(Texture* texture);
    void queueDestroy(Mesh* mesh);
    void queueDestroy(Shader* shader);
    void queueDestroy(Effect* effect);
    void queueDestroy(Material* material);
    void queueDestroy(Sampler* sampler);

    // Destroys every queued resource whose count is still 0: textures, meshes, shaders, materials,
    // effects, samplers, in that order.
    void collectDestroyed();

    ResourcePool* createResourcePool();
    void destroyResourcePool(ResourcePool* pool);

    // Process-wide table of render-set names, shared by every registry.
    static uint64_t getRenderSetId(const char* name);

    void setDefaultAnisotropy(float value);
    float getDefaultAnisotropy() const { return defaultAnisotropy; }
    float getMaxAnisotropy() const { return maxAnisotropy; }
    gfx::Device* getDevice() const { return device; }
    DescriptorSetAllocator& getAllocator() { return allocator; }

  private:
    template <class T> struct KindTable
    {
        uint32_t nextId = 0;
        std::unordered_map<uint32_t, T*> objects;
        std::unordered_map<std::string, uint32_t> names;
        // The queue keeps the object, not only its id: a named object created again takes the id over,
        // and the old object must not destroy its successor.
        std::vector<T*> destroyQueue;
    };

    template <class T> ResourceRef<T> store(KindTable<T>& table, T* object, uint32_t id);
    template <class T> ResourceRef<T> storeNamed(KindTable<T>& table, T* object, const std::string& name);
    template <class T> ResourceRef<T> storeAnonymous(KindTable<T>& table, T* object);
    template <class T> static ResourceRef<T> lookup(const KindTable<T>& table, uint32_t id);
    template <class T> static ResourceRef<T> lookupName(const KindTable<T>& table, const std::string& name);
    template <class T> static uint32_t nameId(KindTable<T>& table, const std::string& name);
    template <class T> static void collect(KindTable<T>& table);

    KindTable<Texture> textures;
    KindTable<Mesh> meshes;
    KindTable<Shader> shaders;
    KindTable<Effect> effects;
    KindTable<Material> materials;
    KindTable<Sampler> samplers;
    gfx::Device* device;
    DescriptorSetAllocator allocator;
    float defaultAnisotropy;
    float maxAnisotropy;
};

} // namespace ts

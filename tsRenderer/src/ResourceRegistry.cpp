/*
 * Keeps one table per resource kind that maps ids to live objects and names to ids, and hands each
 * new object out as a counted reference. Deletion is deferred: a release that drops the count to
 * zero pushes the object onto its kind's destroy queue, and collectDestroyed later deletes the
 * queued objects whose count is still zero. Lookups by id or name return new counted references,
 * so an object can be found again while it waits in a queue. Sampler anisotropy is limited by the
 * device maximum and filled from a settable default.
 */
#include "ResourceRegistry.h"

#include "Effect.h"
#include "Material.h"
#include "Mesh.h"
#include "ResourcePool.h"
#include "Sampler.h"
#include "Shader.h"
#include "Texture.h"
#include "gfx/Gfx.h"

#include <algorithm>

namespace ts
{

ResourceRegistry::ResourceRegistry(gfx::Device* device_) : device(device_), allocator(device_)
{
    // The default starts at the device maximum, so enabled anisotropy given without a value asks
    // for the most the device allows.
    maxAnisotropy = gfx::getMaxSamplerAnisotropy(device);
    defaultAnisotropy = maxAnisotropy;
}

ResourceRegistry::~ResourceRegistry()
{
    // Deletes only what is already queued; objects still referenced at this point are not deleted
    // here.
    collectDestroyed();
}

template <class T> ResourceRef<T> ResourceRegistry::store(KindTable<T>& table, T* object, uint32_t id)
{
    // A named object created again replaces its predecessor in the id slot. Both carry the same
    // id, which is why collect compares the stored pointer before erasing.
    table.objects[id] = object;
    object->id = id;
    return ResourceRef<T>(object);
}

template <class T> uint32_t ResourceRegistry::nameId(KindTable<T>& table, const std::string& name)
{
    // Named and anonymous objects share the kind's counter. With a fresh table, name "a" gets 0,
    // "b" gets 1, "a" again gets 0, and the next anonymous object gets 2.
    auto [it, added] = table.names.try_emplace(name, table.nextId);
    if (added)
        ++table.nextId;
    return it->second;
}

template <class T>
ResourceRef<T> ResourceRegistry::storeNamed(KindTable<T>& table, T* object, const std::string& name)
{
    return store(table, object, nameId(table, name));
}

template <class T> ResourceRef<T> ResourceRegistry::storeAnonymous(KindTable<T>& table, T* object)
{
    return store(table, object, table.nextId++);
}

template <class T> ResourceRef<T> ResourceRegistry::lookup(const KindTable<T>& table, uint32_t id)
{
    auto it = table.objects.find(id);
    // The returned reference adds a count, which is what revives an object already queued for
    // destruction.
    return it == table.objects.end() ? ResourceRef<T>() : ResourceRef<T>(it->second);
}

template <class T>
ResourceRef<T> ResourceRegistry::lookupName(const KindTable<T>& table, const std::string& name)
{
    auto it = table.names.find(name);
    // Also empty when the name was recorded but its object was never created or has been
    // collected.
    return it == table.names.end() ? ResourceRef<T>() : lookup(table, it->second);
}

template <class T> void ResourceRegistry::collect(KindTable<T>& table)
{
    // Destroying one kind may queue another (a material drops its effect); those are handled when their
    // own kind's turn comes, so this kind's queue is taken whole first.
    std::vector<T*> queue;
    queue.swap(table.destroyQueue);
    for (T* object : queue)
    {
        object->queued = false;
        // Found again after its last release: it lives on and is queued anew by its next last release.
        if (object->referenceCount > 0)
            continue;
        auto it = table.objects.find(object->id);
        if (it != table.objects.end() && it->second == object)
            table.objects.erase(it);
        delete object;
    }
}

ResourceRef<Texture> ResourceRegistry::createTexture(const std::string& name)
{
    return storeNamed(textures, new Texture(this), name);
}

ResourceRef<Mesh> ResourceRegistry::createMesh()
{
    return storeAnonymous(meshes, new Mesh(this));
}

ResourceRef<Shader> ResourceRegistry::createShader(const uint32_t* code, uint64_t size)
{
    return storeAnonymous(shaders, new Shader(this, size, code));
}

ResourceRef<Effect> ResourceRegistry::createEffect(const std::string& name)
{
    return storeNamed(effects, new Effect(this), name);
}

ResourceRef<Effect> ResourceRegistry::createEffect()
{
    return storeAnonymous(effects, new Effect(this));
}

ResourceRef<Material> ResourceRegistry::createMaterial(const std::string& name)
{
    return storeNamed(materials, new Material(this), name);
}

ResourceRef<Material> ResourceRegistry::createMaterial()
{
    return storeAnonymous(materials, new Material(this));
}

ResourceRef<Sampler> ResourceRegistry::createSampler(const gfx::SamplerDesc& desc)
{
    gfx::SamplerDesc adjusted = desc;
    // Only enabled anisotropy is adjusted: 0 means the default, and any value is limited to the
    // device maximum. With a maximum of 16 and a default of 8, 0 becomes 8, 32 becomes 16 and 4
    // stays 4.
    if (adjusted.anisotropyEnable)
    {
        if (adjusted.maxAnisotropy == 0.0f)
            adjusted.maxAnisotropy = defaultAnisotropy;
        adjusted.maxAnisotropy = std::min(adjusted.maxAnisotropy, maxAnisotropy);
    }
    return storeAnonymous(samplers, new Sampler(this, adjusted));
}

std::string ResourceRegistry::getEffectName(const Effect* effect) const
{
    // Linear scan of the names. A named effect created again shares its id with its predecessor,
    // so both report the same name.
    for (const auto& [name, id] : effects.names)
        if (id == effect->getId())
            return name;
    return "(unnamed)";
}

uint32_t ResourceRegistry::getNameId(ResourceKind kind, const std::string& name)
{
    switch (kind)
    {
    case ResourceKind::Texture:
        return nameId(textures, name);
    case ResourceKind::Mesh:
        return nameId(meshes, name);
    case ResourceKind::Shader:
        return nameId(shaders, name);
    case ResourceKind::Effect:
        return nameId(effects, name);
    case ResourceKind::Material:
        return nameId(materials, name);
    case ResourceKind::Sampler:
        return nameId(samplers, name);
    }
    return ~0u;
}

ResourceRef<Texture> ResourceRegistry::findTexture(const std::string& name)
{
    return lookupName(textures, name);
}

ResourceRef<Effect> ResourceRegistry::findEffect(const std::string& name)
{
    return lookupName(effects, name);
}

ResourceRef<Material> ResourceRegistry::findMaterial(const std::string& name)
{
    return lookupName(materials, name);
}

ResourceRef<Texture> ResourceRegistry::getTexture(uint32_t id)
{
    return lookup(textures, id);
}

ResourceRef<Mesh> ResourceRegistry::getMesh(uint32_t id)
{
    return lookup(meshes, id);
}

ResourceRef<Material> ResourceRegistry::getMaterial(uint32_t id)
{
    return lookup(materials, id);
}

void ResourceRegistry::queueDestroy(Texture* texture)
{
    textures.destroyQueue.push_back(texture);
}

void ResourceRegistry::queueDestroy(Mesh* mesh)
{
    meshes.destroyQueue.push_back(mesh);
}

void ResourceRegistry::queueDestroy(Shader* shader)
{
    shaders.destroyQueue.push_back(shader);
}

void ResourceRegistry::queueDestroy(Effect* effect)
{
    effects.destroyQueue.push_back(effect);
}

void ResourceRegistry::queueDestroy(Material* material)
{
    materials.destroyQueue.push_back(material);
}

void ResourceRegistry::queueDestroy(Sampler* sampler)
{
    samplers.destroyQueue.push_back(sampler);
}

void ResourceRegistry::collectDestroyed()
{
    collect(textures);
    collect(meshes);
    collect(shaders);
    // Materials come before effects, so an effect that loses its last reference when a material is
    // deleted is queued in time to be collected in this same pass; anything queued for a kind
    // already collected waits for the next call.
    collect(materials);
    collect(effects);
    collect(samplers);
}

ResourcePool* ResourceRegistry::createResourcePool()
{
    // The registry keeps no record of the pool; the caller owns it and hands it back to
    // destroyResourcePool.
    return new ResourcePool(device);
}

void ResourceRegistry::destroyResourcePool(ResourcePool* pool)
{
    delete pool;
}

void ResourceRegistry::setDefaultAnisotropy(float value)
{
    // Only the upper bound is enforced, so the default never exceeds what the device allows.
    defaultAnisotropy = std::min(value, maxAnisotropy);
}

} // namespace ts

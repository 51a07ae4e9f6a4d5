/*
 * Keeps DebugDraw's marker shapes. init builds six shared meshes in one vertex and one index
 * buffer and creates the first render object. addPrimitive takes a free item from the current
 * render object and gives it its own colour buffer and material. update rebuilds dirty transforms,
 * steps back over empty render objects and frees removed primitives' pools once ReleaseDelay
 * frames have passed. removePrimitive hands the item back at once but only queues its pool,
 * stamped with the frame counter; init must precede the others, and the destructor does nothing
 * unless init ran.
 */
#include "DebugDraw.h"

#include "DynamicRenderObject.h"
#include "Effect.h"
#include "Material.h"
#include "PrimitiveMeshes.h"
#include "RenderProxy.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "RoutinePass.h"
#include "app/Logger.h"
#include "scene/SceneMath.h"

#include <algorithm>
#include <cstring>

namespace
{

// Slots in meshes[], in the order init fills them and getMesh documents.
enum MeshIndex : uint32_t
{
    Box,
    BoxLines,
    Sphere,
    SphereLines,
    Cylinder,
    CylinderLines
};

// Exact float comparison: any differing component counts as a change and copies all three; returns
// whether it did.
bool setIfChanged(float (&stored)[3], const float value[3])
{
    if (stored[0] == value[0] && stored[1] == value[1] && stored[2] == value[2])
        return false;
    std::copy(value, value + 3, stored);
    return true;
}

} // namespace

void DebugDrawPrimitive::setPosition(const float value[3])
{
    // OR keeps a change still waiting for update marked even when this value is unchanged.
    dirty |= setIfChanged(position, value);
}

void DebugDrawPrimitive::setScale(const float value[3])
{
    dirty |= setIfChanged(scale, value);
}

DebugDraw::~DebugDraw()
{
    // Without init there are no pools or render objects to hand back.
    if (!initialised)
        return;
    meshPool->release();
    registry->destroyResourcePool(meshPool);
    for (DynamicRenderObject* object : renderObjects)
        renderer->destroyRenderObject(object);
    // Pools of removed primitives still waiting out ReleaseDelay are freed here without the wait.
    for (const PendingRelease& pending : pendingReleases)
    {
        pending.pool->release();
        registry->destroyResourcePool(pending.pool);
    }
    pendingReleases.clear();
    // Primitives still placed give their colour buffers back with the rest.
    for (DebugDrawPrimitive* primitive : primitives)
    {
        primitive->pool->release();
        registry->destroyResourcePool(primitive->pool);
        delete primitive;
    }
    primitives.clear();
}

void DebugDraw::init(Renderer* owner)
{
    if (initialised)
        return;
    initialised = true;
    renderer = owner;
    registry = owner->getRegistry();

    // Both mesh buffers live in one pool, allocated once after both are created; addMesh later
    // uploads into them at growing offsets.
    meshPool = registry->createResourcePool();
    vertexBuffer =
        meshPool->createBuffer(MeshBufferSize, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Vertex);
    indexBuffer =
        meshPool->createBuffer(MeshBufferSize, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Index);
    meshPool->allocate();
    effect = registry->findEffect("simplePrimitiveUnlit").get();
    // Each primitive's material writes its colour block at set 2, binding 0.
    const RoutineUniformBinding colour{0, nullptr, 16, 0, gfx::DescriptorType::UniformBuffer};
    // An effect whose set 2 does not match this one uniform buffer is refused and left null, so
    // materials get no effect, as when it is missing; only the missing case is logged here.
    if (effect && refuseUnfitEffect(*effect, setMismatch(*effect, 2, &colour, 1, nullptr, 0)))
        effect = nullptr;
    else if (!effect)
        Logger::instance().log(
            LogLevel::Error, 2048,
            "DebugDraw: no effect \"simplePrimitiveUnlit\" in the loaded package; primitives "
            "have no material");
    // The first render object exists from init on, so addPrimitive can always index
    // renderObjects[currentObject].
    renderObjects.push_back(renderer->createDynamicRenderObject(ItemCapacity));

    std::vector<float> positions;
    std::vector<uint32_t> indices;
    // Each shape is added solid and then as lines, matching the enum order: the flag picks both
    // the slot and the topology.
    for (bool lines : {false, true})
    {
        ts::makeBoxPrimitive(positions, indices, lines);
        addMesh(lines ? BoxLines : Box, positions, indices,
                lines ? gfx::Topology::LineList : gfx::Topology::TriangleList);
    }
    for (bool lines : {false, true})
    {
        ts::makeSpherePrimitive(positions, indices, 20, lines);
        addMesh(lines ? SphereLines : Sphere, positions, indices,
                lines ? gfx::Topology::LineList : gfx::Topology::TriangleList);
    }
    for (bool lines : {false, true})
    {
        positions.clear();
        indices.clear();
        ts::makeCylinderPrimitive(positions, indices, 20, 2, 0.5f, 0.5f, 1.0f, lines);
        addMesh(lines ? CylinderLines : Cylinder, positions, indices,
                lines ? gfx::Topology::LineList : gfx::Topology::TriangleList);
    }
}

void DebugDraw::addMesh(uint32_t index, const std::vector<float>& positions,
                        const std::vector<uint32_t>& indices, uint32_t topology)
{
    // A vertex is three floats, 12 bytes; for example 24 floats give 8 vertices.
    const uint64_t vertices = positions.size() / 3;
    // The shared buffers are fixed: a mesh that would run past either end is left out, not written
    // over whatever follows the buffer.
    if (!fitsBuffer(vertexCount, vertices, 12, MeshBufferSize) ||
        !fitsBuffer(indexCount, indices.size(), 4, MeshBufferSize))
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "DebugDraw: mesh %u (%llu vertices, %llu indices) does not fit the %llu-byte "
                               "mesh buffers; it is left out",
                               index, static_cast<unsigned long long>(vertices),
                               static_cast<unsigned long long>(indices.size()),
                               static_cast<unsigned long long>(MeshBufferSize));
        return;
    }
    // All meshes read the same two buffers; base vertex and first index are the counts already
    // placed, so each mesh's own indices start at 0. If the box had placed 8 vertices and 36
    // indices, the next mesh would start at vertex 8 and index 36.
    ts::ResourceRef<ts::Mesh> mesh = registry->createMesh();
    const uint32_t format = gfx::PixelFormat::R32G32B32Float;
    mesh->setVertexLayout(&format, 1);
    mesh->setVertexBuffer(vertexBuffer, 0);
    mesh->setIndexBuffer(indexBuffer, indices.size(), 0);
    mesh->setBaseVertex(vertexCount);
    mesh->setFirstIndex(indexCount);
    // Every mesh gets the same fixed sphere at the origin with radius 10, not one computed from
    // its positions.
    const float sphere[4] = {0.0f, 0.0f, 0.0f, 10.0f};
    mesh->setBoundingSphere(sphere);
    mesh->setTopology(topology);
    // Byte offsets are the counts placed so far times 12 for a vertex and 4 for an index.
    vertexBuffer->upload(positions.size() * sizeof(float), vertexCount * 12, positions.data());
    indexBuffer->upload(indices.size() * sizeof(uint32_t), indexCount * 4, indices.data());
    vertexCount += vertices;
    indexCount += indices.size();
    meshes[index] = std::move(mesh);
}

bool DebugDraw::fitsBuffer(uint64_t placed, uint64_t count, uint64_t elementSize, uint64_t bufferSize)
{
    // room is how many whole elements the buffer holds; testing placed <= room first keeps room -
    // placed from wrapping. With 16384 bytes, 1365 vertices of 12 bytes fit; with 1300 placed, 65
    // more fit and 66 do not.
    const uint64_t room = bufferSize / elementSize;
    return placed <= room && count <= room - placed;
}

DebugDrawPrimitive* DebugDraw::addPrimitive(const float position[3], float uniformScale, const float color[4],
                                            bool wireframe)
{
    // Items fill the current render object; when it is full the next one is used, created with
    // ItemCapacity items if none exists yet.
    if (renderObjects[currentObject]->getActiveCount() == renderObjects[currentObject]->getCapacity())
    {
        ++currentObject;
        if (currentObject == renderObjects.size())
            renderObjects.push_back(renderer->createDynamicRenderObject(ItemCapacity));
    }
    RenderProxy* item = renderObjects[currentObject]->acquireItem();
    // A sphere that did not fit its buffers leaves the primitive in place but never drawn.
    const ts::ResourceRef<ts::Mesh>& mesh = meshes[wireframe ? SphereLines : Sphere];
    item->setVisible(mesh.get() != nullptr);
    item->setMesh(mesh);

    // Each primitive has its own pool with one 16-byte uniform buffer holding the four colour
    // floats, so removing it frees only its own colour.
    ts::ResourcePool* pool = registry->createResourcePool();
    ts::PoolBuffer* colorBuffer =
        pool->createBuffer(16, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Uniform);
    pool->allocate();
    colorBuffer->upload(16, 0, color);

    ts::ResourceRef<ts::Material> material = registry->createMaterial();
    // Without an effect the material still joins this render set, but nothing is bound at set 2.
    material->renderSetId = ts::ResourceRegistry::getRenderSetId("DEBUGDRAW");
    if (effect)
    {
        material->setEffect(effect);
        gfx::Buffer* const buffer = colorBuffer->getBuffer();
        const uint64_t offset = 0, range = 16;
        // One buffer descriptor covering the 16 bytes from offset 0, written to set 2 where the
        // effect reads the colour.
        const gfx::DescriptorWrite write{&buffer, nullptr, nullptr, 1, 0, 0, &offset, &range};
        material->updateDescriptorSet(2, &write, 1);
    }
    item->setMaterials({material});

    auto* primitive = new DebugDrawPrimitive;
    primitive->item = item;
    primitive->objectIndex = currentObject;
    primitive->pool = pool;
    primitive->colorBuffer = colorBuffer;
    // dirty starts true, so the first update writes the transform whatever these setters report.
    primitive->setPosition(position);
    const float scale[3] = {uniformScale, uniformScale, uniformScale};
    primitive->setScale(scale);
    primitives.push_back(primitive);
    return primitive;
}

void DebugDraw::removePrimitive(DebugDrawPrimitive* primitive)
{
    // Matched by item; when no entry matches, the item is still released and the pool queued.
    auto it = std::find_if(primitives.begin(), primitives.end(),
                           [&](const DebugDrawPrimitive* p) { return p->item == primitive->item; });
    if (it != primitives.end())
        primitives.erase(it);
    renderObjects[primitive->objectIndex]->releaseItem(primitive->item);
    // The pool is not destroyed yet: it waits in frame order until update finds it older than
    // ReleaseDelay.
    pendingReleases.push_back(PendingRelease{primitive->pool, frameCounter});
    delete primitive;
}

void DebugDraw::update()
{
    if (!initialised)
        return;
    // Only primitives whose position or scale changed since the last update get a new transform.
    for (DebugDrawPrimitive* primitive : primitives)
    {
        if (!primitive->dirty)
            continue;
        Mat4 translation;
        translation.m[12] = primitive->position[0];
        translation.m[13] = primitive->position[1];
        translation.m[14] = primitive->position[2];
        const Quaternion rotation{primitive->rotation[0], primitive->rotation[1], primitive->rotation[2],
                                  primitive->rotation[3]};
        Mat4 scale;
        scale.m[0] = primitive->scale[0];
        scale.m[5] = primitive->scale[1];
        scale.m[10] = primitive->scale[2];
        // The world matrix is translation × rotation × scale, built from the stored position,
        // quaternion and scale.
        const Mat4 world = math::multiply(math::multiply(translation, math::matrixFromQuat(rotation)), scale);
        primitive->item->setTransform(world.m);
        primitive->dirty = false;
    }
    // Steps back only over render objects with no active items; addPrimitive moves forward again
    // when the one it lands on is full.
    while (currentObject > 0 && renderObjects[currentObject]->getActiveCount() == 0)
        --currentObject;
    // Entries are in frame order, so the loop stops at the first one not yet due. A primitive
    // removed while frameCounter is 10 is freed by the update that runs at 15, the first where 10
    // + 4 < frameCounter holds.
    while (!pendingReleases.empty() && pendingReleases.front().frame + ReleaseDelay < frameCounter)
    {
        pendingReleases.front().pool->release();
        registry->destroyResourcePool(pendingReleases.front().pool);
        pendingReleases.pop_front();
    }
    // Counted after the releases, so a primitive removed between two updates carries the number of
    // the update that follows.
    ++frameCounter;
}

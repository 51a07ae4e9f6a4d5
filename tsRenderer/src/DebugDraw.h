#pragma once

// Coloured marker shapes that tools place in the scene (the light editor shows each light as a
// sphere). Each primitive is an item of a DynamicRenderObject whose material puts it into the render
// set "DEBUGDRAW" with the effect "simplePrimitiveUnlit" (colour at set 2, binding 0); the pipeline's
// debug-draw routine draws that set. The Renderer owns the debug draw.

#include "Mesh.h"
#include "Resource.h"

#include <cstdint>
#include <deque>
#include <vector>

class DynamicRenderObject;
class Renderer;
class RenderProxy;
namespace ts
{
class Effect;
class PoolBuffer;
class ResourcePool;
class ResourceRegistry;
} // namespace ts

class DebugDrawPrimitive
{
  public:
    // Store the value and mark the primitive for its next update, unless it is unchanged.
    void setPosition(const float value[3]);
    void setScale(const float value[3]);

    RenderProxy* item = nullptr;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
    uint64_t objectIndex = 0;
    ts::ResourcePool* pool = nullptr;
    ts::PoolBuffer* colorBuffer = nullptr;
    bool dirty = true;
};

class DebugDraw
{
  public:
    static constexpr uint64_t ItemCapacity = 100;
    static constexpr uint64_t MeshBufferSize = 16384;
    // Frames a removed primitive's colour buffer is kept, for the frames in flight that may read it.
    static constexpr uint64_t ReleaseDelay = 4;

    DebugDraw() = default;
    ~DebugDraw();
    DebugDraw(const DebugDraw&) = delete;
    DebugDraw& operator=(const DebugDraw&) = delete;

    // Only the first call has an effect.
    void init(Renderer* renderer);
    DebugDrawPrimitive* addPrimitive(const float position[3], float uniformScale, const float color[4],
                                     bool wireframe);
    // The pointer is invalid afterwards.
    void removePrimitive(DebugDrawPrimitive* primitive);
    // Once per frame, before the render objects commit their render sets.
    void update();

    bool isInitialised() const { return initialised; }
    const std::vector<DebugDrawPrimitive*>& getPrimitives() const { return primitives; }
    const std::vector<DynamicRenderObject*>& getRenderObjects() const { return renderObjects; }
    uint64_t getCurrentObject() const { return currentObject; }
    uint64_t getFrameCounter() const { return frameCounter; }
    uint64_t getPendingReleaseCount() const { return pendingReleases.size(); }
    // Whether `count` more elements of `elementSize` bytes fit behind the `placed` ones in a buffer of
    // `bufferSize` bytes.
    static bool fitsBuffer(uint64_t placed, uint64_t count, uint64_t elementSize, uint64_t bufferSize);

    // Box, box lines, sphere, sphere lines, cylinder, cylinder lines; null for a mesh that did not fit.
    ts::Mesh* getMesh(uint32_t index) const { return meshes[index].get(); }

  private:
    struct PendingRelease
    {
        ts::ResourcePool* pool;
        uint64_t frame;
    };

    void addMesh(uint32_t index, const std::vector<float>& positions, const std::vector<uint32_t>& indices,
                 uint32_t topology);

    bool initialised = false;
    std::vector<DebugDrawPrimitive*> primitives;
    std::deque<PendingRelease> pendingReleases;
    uint64_t frameCounter = 0;
    Renderer* renderer = nullptr;
    ts::ResourceRegistry* registry = nullptr;
    std::vector<DynamicRenderObject*> renderObjects;
    uint64_t currentObject = 0;
    ts::Effect* effect = nullptr;
    ts::ResourcePool* meshPool = nullptr;
    ts::PoolBuffer* vertexBuffer = nullptr;
    ts::PoolBuffer* indexBuffer = nullptr;
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    ts::ResourceRef<ts::Mesh> meshes[6];
};

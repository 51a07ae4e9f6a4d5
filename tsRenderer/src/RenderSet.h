#pragma once

#include "UniformRecordBuffer.h"

#include <cstdint>
#include <vector>

namespace ts
{
class Mesh;
class Material;
} // namespace ts

// One drawable entry: an item of a render object with one of its materials. The pointers lead into
// the owning render object's per-item arrays.
struct RenderElement
{
    const float* transform = nullptr; // 16 floats, column-major
    const float* bounds = nullptr;    // world bounding sphere: centre, radius
    ts::Mesh* mesh = nullptr;
    ts::Material* material = nullptr;
    uint32_t objectRecordIndex = 0;
    uint32_t viewRecordIndex = 0;
    // Bits 0 to 7: inside view 0 to 7; bit 30: visible. Drawn in view v when bits 30 and v are set.
    const uint32_t* visibility = nullptr;
    const uint32_t* changed = nullptr; // 1 when the transform changed this frame
    uint64_t handle = 0;
};
static_assert(sizeof(RenderElement) == 64, "render elements are 64 bytes");

// Told about every element added to or removed from a set; either function may be null.
struct RenderSetListener
{
    void (*added)(RenderElement* element, void* user) = nullptr;
    void (*removed)(RenderElement* element, void* user) = nullptr;
    void* user = nullptr;
};

struct RenderSetListenerSlot
{
    uint64_t data = 0;
    bool used = false;
};

// The elements of one render object that share a render-set id. Elements are dense; handles stay
// stable across removals (the last element moves into the hole).
class RenderSet
{
  public:
    static constexpr uint64_t InvalidHandle = ~uint64_t(0);

    // Full from elements: capacity n, element k has handle k.
    RenderSet(uint64_t id, uint32_t ownerTag, uint64_t n, const RenderElement* elements,
              UniformRecordBuffer* objectRecords, UniformRecordBuffer* const* viewRecords, uint32_t flags);
    // Empty with room for capacity elements.
    RenderSet(uint64_t id, uint32_t ownerTag, uint64_t capacity, UniformRecordBuffer* objectRecords,
              UniformRecordBuffer* const* viewRecords, uint32_t flags);
    RenderSet(const RenderSet&) = delete;
    RenderSet& operator=(const RenderSet&) = delete;

    // InvalidHandle (with a FatalError line) when the set is full; no listener is told then.
    uint64_t add(ts::Mesh* mesh, ts::Material* material, const float* bounds, const float* transform,
                 const uint32_t* visibility, const uint32_t* changed, uint32_t objectRecordIndex,
                 uint32_t viewRecordIndex);
    // The handle must be in use.
    void remove(uint64_t handle);

    void addListener(RenderSetListener* listener);
    void removeListener(RenderSetListener* listener);
    uint64_t allocateListenerSlot();
    void freeListenerSlot(uint64_t slot);

    RenderElement& elementOf(uint64_t handle) { return elements[indexTable[handle]]; }

    uint64_t id;
    uint32_t ownerTag;
    std::vector<RenderElement> elements;
    std::vector<uint64_t> indexTable;
    std::vector<uint64_t> freeHandles;
    UniformRecordBuffer* objectRecords;
    UniformRecordBuffer* const* viewRecords;
    uint64_t capacity;
    std::vector<RenderSetListenerSlot> listenerSlots;
    std::vector<RenderSetListener*> listeners;
    uint32_t flags;
};

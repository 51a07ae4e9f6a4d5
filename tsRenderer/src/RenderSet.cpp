/*
 * Keeps a dense element array, a handle-to-position table and a stack of freed handles, so a
 * handle stays valid while elements move. Each add and remove is reported to the listeners.
 * Listener slots are a separate list whose entries are reused once freed.
 */
#include "RenderSet.h"

#include "app/Logger.h"

#include <algorithm>

RenderSet::RenderSet(uint64_t setId, uint32_t tag, uint64_t n, const RenderElement* source,
                     UniformRecordBuffer* objectBuffer, UniformRecordBuffer* const* viewBuffers,
                     uint32_t setFlags)
    : id(setId), ownerTag(tag), elements(source, source + n), indexTable(n), objectRecords(objectBuffer),
      viewRecords(viewBuffers), capacity(n), flags(setFlags)
{
    // Each handle equals its position, so the table starts as the identity.
    for (uint64_t k = 0; k < n; ++k)
    {
        elements[k].handle = k;
        indexTable[k] = k;
    }
}

RenderSet::RenderSet(uint64_t setId, uint32_t tag, uint64_t setCapacity, UniformRecordBuffer* objectBuffer,
                     UniformRecordBuffer* const* viewBuffers, uint32_t setFlags)
    : id(setId), ownerTag(tag), indexTable(setCapacity), objectRecords(objectBuffer),
      viewRecords(viewBuffers), capacity(setCapacity), flags(setFlags)
{
    // Reserved once so that element addresses only change when a removal moves the last element.
    elements.reserve(setCapacity);
}

uint64_t RenderSet::add(ts::Mesh* mesh, ts::Material* material, const float* bounds, const float* transform,
                        const uint32_t* visibility, const uint32_t* changed, uint32_t objectRecordIndex,
                        uint32_t viewRecordIndex)
{
    // The check counts elements, so a set of capacity 0 refuses every add.
    if (elements.size() >= capacity)
    {
        Logger::instance().log(
            LogLevel::FatalError, 2048,
            "Tried to add RenderElement to a renderset that was already at full capacity!");
        return InvalidHandle;
    }
    // A handle is the current count unless one was freed; the most recently freed one is reused
    // first. E.g. with handles 0 to 2, removing 1 moves handle 2 to position 1; the next add takes
    // handle 1 at position 2.
    uint64_t handle = elements.size();
    if (!freeHandles.empty())
    {
        handle = freeHandles.back();
        freeHandles.pop_back();
    }
    RenderElement element;
    element.transform = transform;
    element.bounds = bounds;
    element.mesh = mesh;
    element.material = material;
    element.objectRecordIndex = objectRecordIndex;
    element.viewRecordIndex = viewRecordIndex;
    element.visibility = visibility;
    element.changed = changed;
    element.handle = handle;
    // The position is recorded before push_back, because the new element lands at index size().
    indexTable[handle] = elements.size();
    elements.push_back(element);
    // Listeners get the element's address inside the vector, which stays put until a removal moves
    // the last element onto a hole.
    for (RenderSetListener* listener : listeners)
    {
        if (listener->added)
            listener->added(&elements.back(), listener->user);
    }
    return handle;
}

void RenderSet::remove(uint64_t handle)
{
    // Listeners see the element before the last one is copied over it.
    const uint64_t position = indexTable[handle];
    for (RenderSetListener* listener : listeners)
    {
        if (listener->removed)
            listener->removed(&elements[position], listener->user);
    }
    // The freed handle's table entry stays stale until add reuses the handle.
    freeHandles.push_back(handle);
    // When the removed element is itself the last one, it is copied onto itself and pop_back drops
    // it.
    const RenderElement last = elements.back();
    indexTable[last.handle] = position;
    elements[position] = last;
    elements.pop_back();
}

void RenderSet::addListener(RenderSetListener* listener)
{
    listeners.push_back(listener);
}

void RenderSet::removeListener(RenderSetListener* listener)
{
    // Only the first match is erased, so a listener added twice still stays once.
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

uint64_t RenderSet::allocateListenerSlot()
{
    // The lowest free slot is taken first; a new slot is appended only when every slot is in use.
    for (uint64_t i = 0; i < listenerSlots.size(); ++i)
    {
        if (!listenerSlots[i].used)
        {
            listenerSlots[i].used = true;
            return i;
        }
    }
    listenerSlots.push_back(RenderSetListenerSlot{0, true});
    return listenerSlots.size() - 1;
}

void RenderSet::freeListenerSlot(uint64_t slot)
{
    // The slot stays in the list for the next allocation.
    listenerSlots[slot].used = false;
}

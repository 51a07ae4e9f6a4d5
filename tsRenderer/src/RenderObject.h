#pragma once

#include <cstdint>

class Renderer;
class RenderSet;
struct FrameConstants;

// A container of drawable items that the renderer attaches, commits, updates and deletes. Items
// become render elements of one render set per render-set id.
class RenderObject
{
  public:
    enum Kind : uint32_t
    {
        SceneKind = 0,
        DynamicKind = 1,
    };

    RenderObject(uint32_t kind, Renderer* renderer) : kind(kind), renderer(renderer) {}
    RenderObject(const RenderObject&) = delete;
    RenderObject& operator=(const RenderObject&) = delete;

    // When the object becomes active, and again after a frame rebuild.
    virtual void attach(uint64_t viewCount) = 0;
    // When the object is destroyed and when a frame is released: its sets are queued as removed.
    virtual void detach() = 0;
    // Just before the object is deleted.
    virtual void releaseGpuResources() = 0;
    // Each update while the commit-pending flag is set: queues the sets to register.
    virtual void commitRenderSets() = 0;
    // Each update after the flush while the post-flush flag is set.
    virtual void afterRenderSetFlush() = 0;
    // Each update: bounds, culling per view and the uniform records.
    virtual void update(const FrameConstants* views, uint64_t viewCount) = 0;
    virtual ~RenderObject() = default;

    void queueRenderSetAdded(RenderSet* set);
    void queueRenderSetRemoved(RenderSet* set);

    uint32_t kind;
    Renderer* renderer;
    bool commitPending = false;
    bool postFlushPending = false;

  protected:
    // Bit 30 of an item's visibility word; the view bits that culling writes stay as they are.
    static void setVisibleBit(uint32_t& word, bool visible)
    {
        constexpr uint32_t visibleBit = 1u << 30;
        word = visible ? (word | visibleBit) : (word & ~visibleBit);
    }
};

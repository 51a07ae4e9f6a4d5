#pragma once

// One view's recording of a render set in batcher order, shared by the processors that draw that way
// (the batched processor per view, the shadow casters per cascade): one draw list per batch whose
// effect fits the routine. A direct set is recorded with its visible elements only; an indirect set
// once for all frames with every element, its instance counts written each frame.

#include "RenderSetBatcher.h"
#include "renderpipeline/DrawContext.h"
#include "renderpipeline/ObjectDescriptorSets.h"
#include "renderpipeline/RenderSetGroups.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// What a processor keeps of one set for one view.
struct BatchRecordingState
{
    ObjectSetMap objectSets;
    gfx::CommandList* recording = nullptr;
    gfx::IndirectDrawBuffer* indirectBuffer = nullptr; // indirect sets
    std::vector<uint32_t> visibility;                  // direct sets: one word per element in batch order
};

// writeBatchVisibility into the words the recording reads: the indirect buffer's instance counts or
// the visibility words.
template <class Shown>
void writeRecordingVisibility(RenderSet& set, RenderSetBatcher& batcher, BatchRecordingState& state,
                              bool indirect, gfx::Device* device, Shown shown)
{
    uint32_t* words = nullptr;
    uint64_t stride = 1;
    if (indirect)
    {
        words = gfx::getIndirectInstanceCounts(device, state.indirectBuffer);
        stride = gfx::getIndirectDrawStride();
    }
    else
    {
        words = state.visibility.data();
    }
    writeBatchVisibility(set, batcher, words, stride, shown);
}

// Which record of binding 1's buffer an element draws with: its view record, or the one at its place
// in batch order (the shadow maps' light-space records, written per cascade in that order).
enum class ViewRecordOrder
{
    ViewRecordIndex,
    BatchOrder,
};

// Records the set's batches into a new recording of the context's pass (for all frames when indirect),
// left in state.recording; `views` is the buffer of binding 1's records.
void recordBatches(RenderSet& set, RenderSetBatcher& batcher, BatchRecordingState& state, bool indirect,
                   const DrawContext& context, const UniformRecordBuffer& views, ViewRecordOrder viewOrder,
                   DrawCallLists& lists);

// All-frames recordings replaced or removed while a frame in flight may still run them: each is freed
// (with what else its removed set's frames read, such as the indirect buffer it draws from) once more
// than `delay` frames have been counted since it was retired. What is left is freed with the holder,
// at teardown, when the device has gone idle.
class RetiredRecordings
{
  public:
    explicit RetiredRecordings(uint64_t delay) : delay(delay) {}
    RetiredRecordings(const RetiredRecordings&) = delete;
    RetiredRecordings& operator=(const RetiredRecordings&) = delete;
    ~RetiredRecordings() { freeAll(); }
    // Takes the recording (which may be null), leaving it null; alsoFree runs when it is freed.
    void retire(gfx::GraphicsPass* pass, gfx::CommandList*& recording, std::function<void()> alsoFree = {});
    // Once a frame: frees the recordings old enough, then counts the frame.
    void freeOldAndCountFrame();
    void freeAll();

  private:
    struct Entry
    {
        gfx::GraphicsPass* pass;
        gfx::CommandList* recording;
        std::function<void()> alsoFree;
        uint64_t frame;
    };
    static void free(Entry& entry);

    std::deque<Entry> entries;
    uint64_t frameCounter = 0;
    uint64_t delay;
};

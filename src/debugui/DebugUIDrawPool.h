#pragma once

// The overlay's render items, one per ImGui draw command: a material (effect, font or image, the
// command's scissor) and a mesh (a range of the shared vertex and index buffers), carried by items of
// dynamic render objects in blocks of a fixed size. Items are reused from frame to frame; a frame
// with more commands than any before adds items (and blocks), one with fewer releases the surplus.

#include "Resource.h"
#include "scene/SceneMath.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class DynamicRenderObject;
class Renderer;
class RenderProxy;
namespace ts
{
class Effect;
class Material;
class Mesh;
struct PoolImageView;
class Sampler;
class Texture;
} // namespace ts

struct DebugUIDrawItem
{
    ts::ResourceRef<ts::Material> material;
    ts::ResourceRef<ts::Mesh> mesh;
    RenderProxy* proxy = nullptr;
    uint64_t block = 0;
    ts::PoolImageView* boundView = nullptr; // the image view set 2 holds now
};

class DebugUIDrawPool
{
  public:
    // Creates the first block at once.
    DebugUIDrawPool(Renderer* renderer, uint32_t blockSize);
    // Releases the items, then destroys the blocks.
    ~DebugUIDrawPool();
    DebugUIDrawPool(const DebugUIDrawPool&) = delete;
    DebugUIDrawPool& operator=(const DebugUIDrawPool&) = delete;

    // What newly created items get.
    void setTexture(ts::Texture* value) { texture = value; }
    void setSampler(ts::Sampler* value) { sampler = value; }
    void setEffect(ts::Effect* value) { effect = value; }
    void setRenderSet(uint64_t id) { renderSetId = id; }
    void setProjection(const Mat4& value) { projection = value; }

    // Item index's material and mesh, creating the item when index is the item count: callers ask in
    // increasing order without gaps.
    ts::Material* getMaterial(uint64_t index);
    ts::Mesh* getMesh(uint64_t index);
    // Binds the sampler and this view at set 2 of the item's material, unless it is bound already.
    void bindImage(uint64_t index, ts::PoolImageView* view);
    // Releases the items beyond count, then the blocks no longer needed (block 0 always stays).
    void trim(uint64_t count);

    // The image view of a texture, made once and reused.
    ts::PoolImageView* viewOf(ts::Texture* texture);

    uint64_t getItemCount() const { return items.size(); }
    uint64_t getBlockCount() const { return blocks.size(); }
    const std::vector<DynamicRenderObject*>& getBlocks() const { return blocks; }
    const DebugUIDrawItem& getItem(uint64_t index) const { return items[index]; }

  private:
    DebugUIDrawItem& itemAt(uint64_t index);
    void createItem();

    uint64_t blockSize;
    uint64_t lastBlock = 0;
    std::vector<DynamicRenderObject*> blocks;
    std::vector<DebugUIDrawItem> items;
    Renderer* renderer;
    ts::Texture* texture = nullptr;
    ts::Sampler* sampler = nullptr;
    ts::Effect* effect = nullptr;
    uint64_t renderSetId = 0;
    Mat4 projection;
    std::unordered_map<ts::Texture*, ts::PoolImageView*> views;
};

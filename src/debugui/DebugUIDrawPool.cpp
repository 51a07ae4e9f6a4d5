/*
 * Keeps a growing list of render items, each a material and a mesh carried by a proxy from one of
 * several fixed-capacity dynamic render objects. Index-based calls create missing items in order
 * through itemAt, and trim releases items from the back and destroys blocks left empty. New items
 * take the texture, sampler, effect, render set and projection stored at their creation.
 */
#include "debugui/DebugUIDrawPool.h"

#include "DynamicRenderObject.h"
#include "Effect.h"
#include "Material.h"
#include "Mesh.h"
#include "RenderProxy.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "Texture.h"
#include "gfx/PixelFormat.h"

namespace
{
// Descriptor set index that each item's material gets its sampler and image view at.
constexpr uint64_t imageSet = 2;
} // namespace

DebugUIDrawPool::DebugUIDrawPool(Renderer* renderer, uint32_t blockSize) : blockSize(blockSize), renderer(renderer)
{
    blocks.push_back(renderer->createDynamicRenderObject(blockSize));
}

DebugUIDrawPool::~DebugUIDrawPool()
{
    // trim(0) releases every item and leaves only block 0, which the loop below then destroys.
    trim(0);
    for (DynamicRenderObject* block : blocks)
        renderer->destroyRenderObject(block);
}

ts::PoolImageView* DebugUIDrawPool::viewOf(ts::Texture* image)
{
    // A missing texture, or one without an image, yields null and is not cached, so bindImage
    // leaves the item's binding as it was.
    if (!image || !image->getImage())
        return nullptr;
    auto found = views.find(image);
    if (found != views.end())
        return found->second;
    ts::PoolImageView* view = image->createImageView();
    views.emplace(image, view);
    return view;
}

DebugUIDrawItem& DebugUIDrawPool::itemAt(uint64_t index)
{
    // Creates every missing item up to index: with 3 items, index 5 creates items 3, 4 and 5.
    while (index >= items.size())
        createItem();
    return items[index];
}

ts::Material* DebugUIDrawPool::getMaterial(uint64_t index)
{
    return itemAt(index).material.get();
}

ts::Mesh* DebugUIDrawPool::getMesh(uint64_t index)
{
    return itemAt(index).mesh.get();
}

void DebugUIDrawPool::bindImage(uint64_t index, ts::PoolImageView* view)
{
    DebugUIDrawItem& item = itemAt(index);
    // A fresh set per change only: rewriting the same view every frame would allocate a set a frame.
    if (item.boundView == view || !view || !sampler || !item.material->getEffect())
        return;
    gfx::Sampler* const samplers[1] = {sampler->getSampler()};
    gfx::ImageView* const imageViews[1] = {view->getView()};
    const gfx::DescriptorWrite write{nullptr, samplers, imageViews, 1, 0, 0, nullptr, nullptr};
    item.material->updateDescriptorSet(imageSet, &write, 1);
    item.boundView = view;
}

void DebugUIDrawPool::createItem()
{
    // The blocks are full when the item count equals their total capacity: with blockSize 64, the
    // 65th item adds block 1 and later items draw from it.
    if (items.size() == blocks.size() * blockSize)
    {
        blocks.push_back(renderer->createDynamicRenderObject(blockSize));
        ++lastBlock;
    }
    ts::ResourceRegistry* registry = renderer->getRegistry();
    DebugUIDrawItem item;
    item.material = registry->createMaterial();
    item.material->renderSetId = renderSetId;
    if (effect)
        item.material->setEffect(effect);
    item.mesh = registry->createMesh();
    const uint32_t layout[3] = {gfx::PixelFormat::R32G32Float, gfx::PixelFormat::R32G32Float,
                                gfx::PixelFormat::R8G8B8A8Unorm};
    item.mesh->setVertexLayout(layout, 3);
    // Window pixels under the projection: any sphere that holds the screen keeps the item in view.
    const float everywhere[4] = {0.0f, 0.0f, 0.0f, 1.0e6f};
    item.mesh->setBoundingSphere(everywhere);
    item.block = lastBlock;
    item.proxy = blocks[lastBlock]->acquireItem();
    // The item must be in the vector before bindImage, whose itemAt would otherwise call
    // createItem again for the same index.
    items.push_back(std::move(item));
    bindImage(items.size() - 1, viewOf(texture));

    // Taken after push_back, which may have moved the vector's storage.
    DebugUIDrawItem& added = items.back();
    added.proxy->setMesh(added.mesh);
    added.proxy->setMaterials({added.material});
    added.proxy->setTransform(projection.m);
    added.proxy->setVisible(true);
}

void DebugUIDrawPool::trim(uint64_t count)
{
    while (items.size() > count)
    {
        DebugUIDrawItem& last = items.back();
        blocks[last.block]->releaseItem(last.proxy);
        items.pop_back();
    }
    // Ceiling of items over blockSize, at least one: with blockSize 64, 65 items keep 2 blocks and
    // 0 items keep 1.
    const uint64_t needed = std::max<uint64_t>(1, (items.size() + blockSize - 1) / blockSize);
    while (blocks.size() > needed)
    {
        renderer->destroyRenderObject(blocks.back());
        blocks.pop_back();
    }
    lastBlock = blocks.size() - 1;
}

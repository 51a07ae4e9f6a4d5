/*
 * Builds and uploads the per-frame camera block. create allocates a per-frame uniform buffer in a
 * pool of its own and publishes a record pointing at that buffer and the CPU block. upload fills
 * the block from the first view and copies it into the frame's slice, and release frees the pool.
 * create must run before upload, because upload writes through the registry and buffer that create
 * sets.
 */
#include "renderpipeline/CommonTechniqueData.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "gfx/Gfx.h"
#include "scene/FrameConstants.h"
#include "scene/SceneMath.h"

#include <cmath>
#include <cstring>

namespace
{

void copyMatrix(float* out, const Mat4& m)
{
    std::memcpy(out, m.m, sizeof(m.m));
}

} // namespace

CommonTechniqueData::CommonTechniqueData()
{
    // Zeroing leaves pipelineFactor at 0 until the build writes it. Indices i*5 (0, 5, 10, 15)
    // form the diagonal of a 4x4 matrix, so all three matrices start as identity.
    std::memset(&block, 0, sizeof(block));
    for (float* matrix : {block.view, block.clipProjection, block.viewProjection})
        for (int i = 0; i < 4; ++i)
            matrix[i * 5] = 1.0f;
}

void CommonTechniqueData::create(ts::ResourceRegistry* resourceRegistry, SharedDataMap& sharedData)
{
    registry = resourceRegistry;
    ts::ResourcePool* pool = registry->createResourcePool();
    ts::PoolBuffer* created =
        pool->createBuffer(BlockSize, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform);
    pool->allocate();
    buffer = SharedBufferRef{created->getBuffer(), pool, BlockSize};
    // The record points at members of this object, so this object must stay at its address while
    // readers hold the record.
    shared = SharedTechniqueData{&buffer, &block};
    sharedData[sinkSharedCommonTechniqueData()] = &shared;
}

void CommonTechniqueData::compute(const ViewList& views)
{
    // Only views[0] is read, so the list must hold at least one view.
    const FrameConstants& view = *views.views[0];
    copyMatrix(block.view, view.view);
    copyMatrix(block.clipProjection, view.clipProjection);
    copyMatrix(block.viewProjection, math::multiply(view.clipProjection, view.view));
    const float position[4] = {view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z, 1.0f};
    std::memcpy(block.cameraPosition, position, sizeof(position));
    // Cosines in single precision, scaled and offset in double precision.
    const float t = view.time;
    // At t = 0 this gives 0.01 here and 0.11 in the next slot.
    block.animatedParameters[0] = static_cast<float>(0.01 * static_cast<double>(std::cos(1.9f * t)));
    block.animatedParameters[1] = static_cast<float>(0.01 * static_cast<double>(std::cos(0.2f * t)) + 0.1);
    block.animatedParameters[2] = 0.3f;
    block.animatedParameters[3] = 0.9f;
    const float constants[4] = {0.9f, 0.0f, 0.0f, 0.0f};
    std::memcpy(block.constantParameters, constants, sizeof(constants));
    block.nearPlane = view.nearPlane;
    block.farPlane = view.farPlane;
    block.deltaTime = view.deltaTime;
    block.time = view.time;
}

void CommonTechniqueData::upload(const ViewList& views)
{
    compute(views);
    // All 260 bytes are copied, pipelineFactor included, so the copy carries whatever the build
    // last wrote there.
    std::memcpy(gfx::getFrameData(registry->getDevice(), buffer.buffer), &block, BlockSize);
}

void CommonTechniqueData::release()
{
    // The pool is null if create never ran or release already did, so a second release is skipped.
    if (buffer.pool)
    {
        buffer.pool->release();
        registry->destroyResourcePool(buffer.pool);
    }
    buffer = SharedBufferRef{};
    shared = SharedTechniqueData{};
}

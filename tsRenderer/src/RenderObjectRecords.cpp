/*
 * Culls each item's bounding sphere against every view's frustum and fills the frame's object and
 * per-view uniform records for the first itemCount items. Both functions write through raw
 * pointers, so the arrays passed in must hold at least itemCount entries.
 */
#include "RenderObjectRecords.h"

#include <cstring>

void cullItems(const FrameConstants* views, uint64_t viewCount, const std::array<float, 4>* worldBounds,
               uint64_t itemCount, uint32_t* visibility)
{
    for (uint64_t v = 0; v < viewCount; ++v)
    {
        Frustum frustum;
        frustum.extract(math::multiply(views[v].projection, views[v].view));
        // View 3 passes bit 0x8 with the keep-mask ~0x8; from view 8 on, the bit is 0 and the mask
        // is all ones.
        const uint32_t bit = v < 8 ? (1u << v) : 0u;
        // The bounds are passed as one flat run of floats, four per item (centre, radius).
        frustum.cullSpheres(worldBounds->data(), itemCount, visibility, bit, ~bit);
    }
}

void writeItemRecords(gfx::Device* device, const ObjectUniformBuffers& buffers, const FrameConstants* views,
                      const Mat4* transforms, uint64_t itemCount)
{
    // With no items, no buffer's frame data is fetched.
    if (itemCount == 0)
        return;
    auto* objectSlice = static_cast<uint8_t*>(gfx::getFrameData(device, buffers.objectRecords.buffer));
    for (uint64_t i = 0; i < itemCount; ++i)
    {
        uint8_t* record = objectSlice + i * buffers.objectRecords.stride;
        std::memcpy(record, transforms[i].m, sizeof(Mat4));
        std::memcpy(record + sizeof(Mat4), transforms[i].m, sizeof(Mat4));
    }
    // The loop runs over buffers.viewCount rather than a count given by the caller, so views must
    // hold at least that many entries.
    for (uint64_t v = 0; v < buffers.viewCount; ++v)
    {
        // The records use clipProjection, while culling builds its frustum from projection.
        const Mat4 viewProjection = math::multiply(views[v].clipProjection, views[v].view);
        const UniformRecordBuffer& target = *buffers.viewRecords[v];
        auto* viewSlice = static_cast<uint8_t*>(gfx::getFrameData(device, target.buffer));
        for (uint64_t i = 0; i < itemCount; ++i)
        {
            const Mat4 record = math::multiply(viewProjection, transforms[i]);
            std::memcpy(viewSlice + i * target.stride, record.m, sizeof(Mat4));
        }
    }
}

#pragma once

#include "Frustum.h"
#include "ObjectUniformBuffers.h"
#include "scene/FrameConstants.h"

#include <array>
#include <cstdint>

// The per-frame work every render object does for its first itemCount items: culling per view and
// the object and view uniform records.

// Bit v of each visibility word (views 8 and above leave the words alone).
void cullItems(const FrameConstants* views, uint64_t viewCount, const std::array<float, 4>* worldBounds,
               uint64_t itemCount, uint32_t* visibility);
// Each item's object record holds its transform twice; its view record in view v holds
// clipProjection * view * transform.
void writeItemRecords(gfx::Device* device, const ObjectUniformBuffers& buffers, const FrameConstants* views,
                      const Mat4* transforms, uint64_t itemCount);

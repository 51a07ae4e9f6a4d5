#pragma once

// Graphics and compute pipelines made for the passes of a compiled render graph.

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanGraphicsPass;
class VulkanComputePass;

namespace gfx
{
// The Vulkan back end's pipelines are the classes below.
struct GraphicsPipeline
{
};
struct ComputePipeline
{
};
} // namespace gfx

struct VulkanGraphicsPipeline : gfx::GraphicsPipeline
{
    VulkanGraphicsPass* pass = nullptr;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    uint32_t setCount = 0;
    uint32_t dynamicStateBits = 0;
    const gfx::DynamicState* dynamicStates = nullptr; // the caller's, one per draw
    std::vector<VkViewport> scratchViewports;
    std::vector<VkRect2D> scratchScissors;
    std::vector<VkDescriptorSet> lastBoundSets;
    std::vector<std::vector<uint32_t>> lastBoundOffsets;
};

struct VulkanComputePipeline : gfx::ComputePipeline
{
    static constexpr uint32_t ownSetCount = 64;
    VulkanComputePass* pass = nullptr;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    gfx::DescriptorSet* sets[ownSetCount] = {};
    gfx::DescriptorPool* descriptorPool = nullptr;
};

namespace vkpipeline
{

// The pure parts of pipeline creation.
struct VertexLayout
{
    std::vector<VkVertexInputAttributeDescription> attributes;
    uint32_t stride = 0;
};
// Attribute offsets grow by each format's size (R8G8B8A8 and R32 4, R32G32 8, R32G32B32 12,
// R32G32B32A32 16; any other format by the engine's own size for the code).
VertexLayout vertexLayout(const gfx::VertexInputDesc& input, const VkFormat* formats);
VkPrimitiveTopology topology(uint32_t value);
VkPolygonMode polygonMode(uint32_t value);
VkCompareOp compareOp(uint32_t value);
VkStencilOp stencilOp(uint32_t value);
VkLogicOp logicOp(uint32_t value);
VkBlendFactor blendFactor(uint32_t value);
VkBlendOp blendOp(uint32_t value);
// The engine's viewports and scissors as Vulkan's, appended to `out`.
void appendViewports(const gfx::Viewport* viewports, uint32_t count, std::vector<VkViewport>& out);
void appendScissors(const gfx::Rect* scissors, uint32_t count, std::vector<VkRect2D>& out);
// The Vulkan dynamic states of bits 1, 2, 4, 8 and 16, in that order.
std::vector<VkDynamicState> dynamicStates(uint32_t bits);
// The specialisation of a compute pipeline: the work-group size as constants 1, 2 and 3 (none when x
// is 0), then the shader's own constants as 4, 5, ...
struct ComputeSpecialisation
{
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> data;
    VkSpecializationInfo info;
};
// False when there is nothing to specialise; otherwise fills `out` (whose info points into it).
bool computeSpecialisation(uint32_t x, uint32_t y, uint32_t z, const uint32_t* constants,
                           uint32_t constantCount, ComputeSpecialisation& out);

} // namespace vkpipeline

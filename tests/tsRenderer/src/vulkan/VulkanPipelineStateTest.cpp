#include "gfx/PixelFormat.h"
#include "vulkan/VulkanPipelines.h"

#include <gtest/gtest.h>
#include <vector>

// The remappings and defaults of pipeline creation.
namespace
{

TEST(PipelineState, VertexAttributesArePackedInOrder)
{
    const uint32_t formats[] = {gfx::PixelFormat::R32G32B32Float, gfx::PixelFormat::R32G32Float,
                                gfx::PixelFormat::R8G8B8A8Unorm, gfx::PixelFormat::R32G32B32A32Float};
    const VkFormat vkFormats[] = {VK_FORMAT_R32G32B32_SFLOAT, VK_FORMAT_R32G32_SFLOAT,
                                  VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R32G32B32A32_SFLOAT};
    const gfx::VertexInputDesc input{4, formats, gfx::Topology::TriangleList};
    const vkpipeline::VertexLayout layout = vkpipeline::vertexLayout(input, vkFormats);
    ASSERT_EQ(layout.attributes.size(), 4u);
    const uint32_t offsets[] = {0, 12, 20, 24};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(layout.attributes[i].location, i);
        EXPECT_EQ(layout.attributes[i].binding, 0u);
        EXPECT_EQ(layout.attributes[i].format, vkFormats[i]);
        EXPECT_EQ(layout.attributes[i].offset, offsets[i]);
    }
    EXPECT_EQ(layout.stride, 40u);
}

TEST(PipelineState, OutOfRangeValuesTakeTheirDefaults)
{
    EXPECT_EQ(vkpipeline::topology(gfx::Topology::TriangleList), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_EQ(vkpipeline::topology(9), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_EQ(vkpipeline::topology(gfx::Topology::TriangleFan), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN);
    EXPECT_EQ(vkpipeline::polygonMode(7), VK_POLYGON_MODE_FILL);
    EXPECT_EQ(vkpipeline::compareOp(6), VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(vkpipeline::compareOp(8), VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(vkpipeline::stencilOp(0), VK_STENCIL_OP_KEEP);
    EXPECT_EQ(vkpipeline::stencilOp(7), VK_STENCIL_OP_DECREMENT_AND_WRAP);
    EXPECT_EQ(vkpipeline::stencilOp(8), VK_STENCIL_OP_KEEP);
    EXPECT_EQ(vkpipeline::logicOp(16), VK_LOGIC_OP_CLEAR);
    EXPECT_EQ(vkpipeline::blendFactor(18), VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA);
    EXPECT_EQ(vkpipeline::blendFactor(19), VK_BLEND_FACTOR_ZERO);
    EXPECT_EQ(vkpipeline::blendOp(5), VK_BLEND_OP_ADD);
}

TEST(PipelineState, DynamicStatesFollowTheBitsInOrder)
{
    EXPECT_TRUE(vkpipeline::dynamicStates(0).empty());
    EXPECT_EQ(vkpipeline::dynamicStates(3),
              (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR}));
    // Bits the recording applies but no pipeline declares are left out.
    EXPECT_EQ(vkpipeline::dynamicStates(16 | 32 | 256),
              (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_BLEND_CONSTANTS}));
}

TEST(PipelineState, WorkGroupSizeBecomesSpecialisationConstantsOneToThree)
{
    vkpipeline::WorkGroupSpecialisation none{};
    EXPECT_FALSE(vkpipeline::workGroupSpecialisation(0, 4, 4, none));

    vkpipeline::WorkGroupSpecialisation sized{};
    ASSERT_TRUE(vkpipeline::workGroupSpecialisation(64, 2, 1, sized));
    EXPECT_EQ(sized.info.mapEntryCount, 3u);
    EXPECT_EQ(sized.info.dataSize, 12u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sized.info.pMapEntries[i].constantID, i + 1);
        EXPECT_EQ(sized.info.pMapEntries[i].offset, 4 * i);
        EXPECT_EQ(sized.info.pMapEntries[i].size, 4u);
    }
    const auto* data = static_cast<const uint32_t*>(sized.info.pData);
    EXPECT_EQ(data[0], 64u);
    EXPECT_EQ(data[1], 2u);
    EXPECT_EQ(data[2], 1u);
}

} // namespace

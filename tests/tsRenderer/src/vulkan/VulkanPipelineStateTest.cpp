/*
 * Checks the vkpipeline helpers that turn gfx descriptions into Vulkan pipeline state: vertex
 * layouts, enum translations with their fallbacks, dynamic-state lists and compute specialisation
 * data. Each test calls the helpers directly with plain values, so no device is needed. The
 * specialisation suite runs one test body over a table of cases.
 */
#include "gfx/PixelFormat.h"
#include "vulkan/VulkanPipelines.h"

#include <cstring>
#include <gtest/gtest.h>
#include <utility>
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
    // Each offset is the sum of the sizes before it: 12 bytes for three floats, then 8, then 4 for
    // the 8-bit RGBA, giving 0, 12, 20, 24.
    const uint32_t offsets[] = {0, 12, 20, 24};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(layout.attributes[i].location, i);
        EXPECT_EQ(layout.attributes[i].binding, 0u);
        EXPECT_EQ(layout.attributes[i].format, vkFormats[i]);
        EXPECT_EQ(layout.attributes[i].offset, offsets[i]);
    }
    // The stride adds the last attribute's 16 bytes to its offset: 24 + 16 = 40.
    EXPECT_EQ(layout.stride, 40u);
}

TEST(PipelineState, OutOfRangeValuesTakeTheirDefaults)
{
    EXPECT_EQ(vkpipeline::topology(gfx::Topology::TriangleList), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    // An index past the last known value falls back to a fixed default instead of failing; 9 here
    // gives a triangle list.
    EXPECT_EQ(vkpipeline::topology(9), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_EQ(vkpipeline::topology(gfx::Topology::TriangleFan), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN);
    EXPECT_EQ(vkpipeline::polygonMode(7), VK_POLYGON_MODE_FILL);
    EXPECT_EQ(vkpipeline::compareOp(6), VK_COMPARE_OP_GREATER_OR_EQUAL);
    // 8 is past the end of the compare table and yields ALWAYS.
    EXPECT_EQ(vkpipeline::compareOp(8), VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(vkpipeline::stencilOp(0), VK_STENCIL_OP_KEEP);
    EXPECT_EQ(vkpipeline::stencilOp(7), VK_STENCIL_OP_DECREMENT_AND_WRAP);
    // Stencil ops cover 0 to 7; 8 falls back to KEEP, the same value index 0 gives.
    EXPECT_EQ(vkpipeline::stencilOp(8), VK_STENCIL_OP_KEEP);
    // Each table has its own default: logic ops fall back to CLEAR, blend factors to ZERO after
    // their last entry 18, and blend ops to ADD.
    EXPECT_EQ(vkpipeline::logicOp(16), VK_LOGIC_OP_CLEAR);
    EXPECT_EQ(vkpipeline::blendFactor(18), VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA);
    EXPECT_EQ(vkpipeline::blendFactor(19), VK_BLEND_FACTOR_ZERO);
    EXPECT_EQ(vkpipeline::blendOp(5), VK_BLEND_OP_ADD);
}

TEST(PipelineState, DynamicStatesFollowTheBitsInOrder)
{
    // With no bits set the list is empty; bits 1 and 2 give viewport then scissor, in bit order.
    EXPECT_TRUE(vkpipeline::dynamicStates(0).empty());
    EXPECT_EQ(vkpipeline::dynamicStates(3),
              (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR}));
    // Bits the recording applies but no pipeline declares are left out.
    EXPECT_EQ(vkpipeline::dynamicStates(16 | 32 | 256),
              (std::vector<VkDynamicState>{VK_DYNAMIC_STATE_BLEND_CONSTANTS}));
}

struct SpecialisationCase
{
    uint32_t x, y, z;
    std::vector<uint32_t> constants;
    // Constant IDs 1, 2, ... in order, with their values.
    std::vector<std::pair<uint32_t, uint32_t>> expected;
};

// Lets googletest name a failing case by its size and constant count instead of printing the
// struct's raw bytes.
void PrintTo(const SpecialisationCase& c, std::ostream* out)
{
    *out << c.x << "x" << c.y << "x" << c.z << " and " << c.constants.size() << " constants";
}

class ComputeSpecialisationTable : public ::testing::TestWithParam<SpecialisationCase>
{
};

// The work-group size is constants 1 to 3 (none when x is 0); the shader's own constants follow from 4.
TEST_P(ComputeSpecialisationTable, SizeAndOwnConstantsBecomeTheirIds)
{
    const SpecialisationCase& c = GetParam();
    vkpipeline::ComputeSpecialisation made{};
    const bool specialised = vkpipeline::computeSpecialisation(
        c.x, c.y, c.z, c.constants.data(), static_cast<uint32_t>(c.constants.size()), made);
    // A case expects no entries exactly when it has neither a work-group size nor constants, as in
    // the first table row; then the call must return false.
    ASSERT_EQ(specialised, !c.expected.empty());
    if (!specialised)
        return;
    ASSERT_EQ(made.info.mapEntryCount, c.expected.size());
    EXPECT_EQ(made.info.dataSize, 4 * c.expected.size());
    const auto* data = static_cast<const uint8_t*>(made.info.pData);
    for (uint32_t i = 0; i < made.info.mapEntryCount; ++i)
    {
        const VkSpecializationMapEntry& entry = made.info.pMapEntries[i];
        EXPECT_EQ(entry.constantID, c.expected[i].first);
        EXPECT_EQ(entry.size, 4u);
        // Each value is read at the offset its own entry names, so the check holds whatever order
        // the data is laid out in, as long as every entry fits inside dataSize.
        ASSERT_LE(entry.offset + 4, made.info.dataSize);
        uint32_t value = 0;
        std::memcpy(&value, data + entry.offset, 4);
        EXPECT_EQ(value, c.expected[i].second) << "constant " << entry.constantID;
    }
}

// Rows cover no size and no constants, a size alone, a size followed by two constants at IDs 4 and
// 5, and constants alone, which still start at ID 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeSpecialisationTable,
    ::testing::Values(SpecialisationCase{0, 4, 4, {}, {}},
                      SpecialisationCase{64, 2, 1, {}, {{1, 64}, {2, 2}, {3, 1}}},
                      SpecialisationCase{
                          64, 1, 1, {1000, 600}, {{1, 64}, {2, 1}, {3, 1}, {4, 1000}, {5, 600}}},
                      SpecialisationCase{0, 0, 0, {7}, {{4, 7}}}));

} // namespace

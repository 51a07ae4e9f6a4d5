/*
 * Turns the engine's pipeline descriptions into Vulkan graphics and compute pipelines. Small
 * mappers in vkpipeline turn engine codes into Vulkan values, falling back to a fixed default when
 * a code is out of range, and build the vertex layout and the compute specialisation data. The two
 * create functions gather these into create-info structs, make a pipeline layout with every
 * set-index gap filled, and create the pipeline. A graphics pipeline is added to its pass's list
 * and removed on destroy. A compute pipeline may own a descriptor pool with a fixed set count,
 * destroyed with the pipeline.
 */
#include "vulkan/VulkanPipelines.h"

#include "gfx/Gfx.h"
#include "gfx/PixelFormat.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanFormats.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanRenderGraph.h"

#include <algorithm>

namespace vkpipeline
{

VertexLayout vertexLayout(const gfx::VertexInputDesc& input, const VkFormat* formats)
{
    // Every attribute goes on binding 0 at location i, packed with no padding. For example, sizes
    // 12 and 8 give offsets 0 and 12 and a stride of 20.
    VertexLayout layout;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < input.attributeCount; ++i)
    {
        // Fields are location, binding, format and offset; `formats` must hold at least
        // attributeCount entries.
        layout.attributes.push_back({i, 0, formats[i], offset});
        // The same sizes the mesh's vertex stride is built from.
        offset += gfx::vertexFormatSize(input.attributeFormats[i]);
    }
    layout.stride = offset;
    return layout;
}

VkPrimitiveTopology topology(uint32_t value)
{
    // Every unlisted code, including the engine's triangle-list code, maps to a triangle list.
    switch (value)
    {
    case gfx::Topology::PointList:
        return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case gfx::Topology::LineList:
        return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case gfx::Topology::LineStrip:
        return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case gfx::Topology::TriangleStrip:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case gfx::Topology::TriangleFan:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN;
    default:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

VkPolygonMode polygonMode(uint32_t value)
{
    // Code 1 is line and 2 is point; any other code, including 0, is fill.
    return value == 1 ? VK_POLYGON_MODE_LINE : value == 2 ? VK_POLYGON_MODE_POINT : VK_POLYGON_MODE_FILL;
}

VkCompareOp compareOp(uint32_t value)
{
    // Codes 0 to 6 are cast directly, so they must follow Vulkan's numbering; anything larger
    // becomes ALWAYS.
    return value <= 6 ? VkCompareOp(value) : VK_COMPARE_OP_ALWAYS;
}

VkStencilOp stencilOp(uint32_t value)
{
    // Code 0 and codes above 7 both give KEEP; 1 to 7 are cast directly.
    return value >= 1 && value <= 7 ? VkStencilOp(value) : VK_STENCIL_OP_KEEP;
}

VkLogicOp logicOp(uint32_t value)
{
    // Codes 0 to 15 are cast directly; larger codes become CLEAR.
    return value <= 15 ? VkLogicOp(value) : VK_LOGIC_OP_CLEAR;
}

VkBlendFactor blendFactor(uint32_t value)
{
    // Codes 0 to 18 are cast directly; larger codes become ZERO.
    return value <= 18 ? VkBlendFactor(value) : VK_BLEND_FACTOR_ZERO;
}

VkBlendOp blendOp(uint32_t value)
{
    // Codes 0 to 4 are cast directly; larger codes become ADD.
    return value <= 4 ? VkBlendOp(value) : VK_BLEND_OP_ADD;
}

std::vector<VkDynamicState> dynamicStates(uint32_t bits)
{
    // Bit i selects states[i], and bits above bit 4 are ignored. For example, 0b10011 gives
    // viewport, scissor and blend constants.
    static constexpr VkDynamicState states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                                VK_DYNAMIC_STATE_LINE_WIDTH, VK_DYNAMIC_STATE_DEPTH_BIAS,
                                                VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    std::vector<VkDynamicState> list;
    for (uint32_t i = 0; i < 5; ++i)
        if (bits & (1u << i))
            list.push_back(states[i]);
    return list;
}

bool computeSpecialisation(uint32_t x, uint32_t y, uint32_t z, const uint32_t* constants,
                           uint32_t constantCount, ComputeSpecialisation& out)
{
    // Both vectors are cleared, so a reused `out` never keeps entries from an earlier call.
    out.entries.clear();
    out.data.clear();
    const auto add = [&](uint32_t id, uint32_t value)
    {
        // Each value takes 4 bytes, and its entry points at its byte position: the nth value added
        // sits at offset n * 4.
        out.entries.push_back({id, static_cast<uint32_t>(out.data.size() * 4), 4});
        out.data.push_back(value);
    };
    // An x of 0 means no work-group size, so y and z are dropped too. For example, x=8, y=8, z=1
    // with two constants gives ids 1 to 5 at offsets 0 to 16, 20 bytes in all.
    if (x != 0)
    {
        add(1, x);
        add(2, y);
        add(3, z);
    }
    for (uint32_t i = 0; i < constantCount; ++i)
        add(4 + i, constants[i]);
    // When false, `out.info` is left unset and must not be used.
    if (out.data.empty())
        return false;
    // `info` points into `out`'s own vectors, so `out` must not grow or be destroyed before the
    // pipeline is created.
    out.info = {static_cast<uint32_t>(out.entries.size()), out.entries.data(), out.data.size() * 4,
                out.data.data()};
    return true;
}

void appendViewports(const gfx::Viewport* viewports, uint32_t count, std::vector<VkViewport>& out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const gfx::Viewport& v = viewports[i];
        out.push_back({v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
    }
}

void appendScissors(const gfx::Rect* scissors, uint32_t count, std::vector<VkRect2D>& out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const gfx::Rect& r = scissors[i];
        out.push_back({{r.x, r.y}, {r.width, r.height}});
    }
}

} // namespace vkpipeline

namespace
{

VkDevice contextDevice()
{
    // With no context, destruction is called with VK_NULL_HANDLE as the device.
    return vulkanContext ? vulkanContext->device : VK_NULL_HANDLE;
}

// Sets without a layout (a gap, as in sets 0 and 2 only) get an empty layout: Vulkan 1.0 takes no
// null layout. The empty layout is needed only while the pipeline layout is made.
VkPipelineLayout createPipelineLayout(VkDevice device, std::vector<VkDescriptorSetLayout> setLayouts)
{
    // `setLayouts` is taken by value, so filling the gaps leaves the caller's vector unchanged. A
    // single empty layout is made on the first gap and shared by every later gap.
    VkDescriptorSetLayout empty = VK_NULL_HANDLE;
    for (VkDescriptorSetLayout& setLayout : setLayouts)
    {
        if (setLayout != VK_NULL_HANDLE)
            continue;
        if (empty == VK_NULL_HANDLE)
        {
            VkDescriptorSetLayoutCreateInfo emptyInfo{};
            emptyInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
            vkCreateDescriptorSetLayout(device, &emptyInfo, nullptr, &empty);
        }
        setLayout = empty;
    }
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = uint32_t(setLayouts.size());
    info.pSetLayouts = setLayouts.data();
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCreatePipelineLayout(device, &info, nullptr, &layout);
    // The pipeline layout has been made by this point, so the temporary empty layout can go.
    if (empty != VK_NULL_HANDLE)
        vkDestroyDescriptorSetLayout(device, empty, nullptr);
    return layout;
}

} // namespace

namespace gfx
{

GraphicsPipeline* createGraphicsPipeline(GraphicsPass* basePass, GraphicsPipelineDesc desc,
                                         uint32_t setLayoutCount, const SetLayoutRef* setLayouts,
                                         ShaderPair shaders, VertexInputDesc vertexInput)
{
    auto* pass = static_cast<VulkanGraphicsPass*>(basePass);
    // The device comes from the graph that owns the pass's stage.
    VkDevice device = pass->vulkanStage()->vulkanGraph()->device;
    auto* pipeline = new VulkanGraphicsPipeline();
    pipeline->pass = pass;

    // Each reference puts its layout at its own set index.
    std::vector<VkDescriptorSetLayout> layouts(setLayoutCount, VK_NULL_HANDLE);
    // A reference whose set index is not below setLayoutCount, or that has no layout, is dropped,
    // and its slot becomes an empty layout. With a duplicated set index, the later reference wins.
    for (uint32_t i = 0; i < setLayoutCount; ++i)
        if (setLayouts[i].set < setLayoutCount && setLayouts[i].layout)
            layouts[setLayouts[i].set] = setLayouts[i].layout->layout;
    pipeline->layout = createPipelineLayout(device, layouts);
    // Counts every set slot, including the filled gaps.
    pipeline->setCount = setLayoutCount;
    // No dynamic-state description means no dynamic states.
    pipeline->dynamicStateBits = desc.dynamicStates ? *desc.dynamicStates : 0;

    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = shaders.vertex ? shaders.vertex->module : VK_NULL_HANDLE;
    stages[0].pName = "main";
    // The fragment stage starts as a copy of the vertex stage, so it keeps the sType and the
    // "main" entry point.
    stages[1] = stages[0];
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = shaders.fragment ? shaders.fragment->module : VK_NULL_HANDLE;

    std::vector<VkFormat> formats;
    // The Vulkan formats are converted first because vertexLayout reads formats[i] for each
    // attribute.
    for (uint32_t i = 0; i < vertexInput.attributeCount; ++i)
        formats.push_back(vkutil::toVkFormat(vertexInput.attributeFormats[i]));
    vkpipeline::VertexLayout vertexLayout = vkpipeline::vertexLayout(vertexInput, formats.data());
    // One per-vertex binding, whose stride is the packed size of all attributes.
    VkVertexInputBindingDescription binding{0, vertexLayout.stride, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInfo{};
    vertexInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInfo.vertexBindingDescriptionCount = 1;
    vertexInfo.pVertexBindingDescriptions = &binding;
    vertexInfo.vertexAttributeDescriptionCount = uint32_t(vertexLayout.attributes.size());
    vertexInfo.pVertexAttributeDescriptions = vertexLayout.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = vkpipeline::topology(vertexInput.topology);

    std::vector<VkViewport> viewports;
    // Without a viewport or scissor description, the matching count stays 0.
    if (desc.viewport)
        vkpipeline::appendViewports(desc.viewport->viewports, desc.viewport->count, viewports);
    std::vector<VkRect2D> scissors;
    if (desc.scissor)
        vkpipeline::appendScissors(desc.scissor->scissors, desc.scissor->count, scissors);
    VkPipelineViewportStateCreateInfo viewportInfo{};
    viewportInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportInfo.viewportCount = uint32_t(viewports.size());
    viewportInfo.pViewports = viewports.data();
    viewportInfo.scissorCount = uint32_t(scissors.size());
    viewportInfo.pScissors = scissors.data();

    const RasterState raster =
        desc.raster ? *desc.raster : RasterState{0, 0, 0, 0, 0, 0, 1.0f, false, false, false};
    VkPipelineRasterizationStateCreateInfo rasterInfo{};
    rasterInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    rasterInfo.depthClampEnable = raster.depthClampEnable;
    rasterInfo.rasterizerDiscardEnable = raster.rasterizerDiscardEnable;
    rasterInfo.polygonMode = vkpipeline::polygonMode(raster.polygonMode);
    // Keeps only the two low bits, the front and back cull bits (3 culls both).
    rasterInfo.cullMode = raster.cullMode & 3;
    rasterInfo.frontFace =
        raster.frontFace == FrontFace::Clockwise ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
    rasterInfo.depthBiasEnable = raster.depthBiasEnable;
    rasterInfo.depthBiasConstantFactor = raster.depthBiasConstant;
    rasterInfo.depthBiasClamp = raster.depthBiasClamp;
    rasterInfo.depthBiasSlopeFactor = raster.depthBiasSlope;
    rasterInfo.lineWidth = raster.lineWidth;

    const MultisampleState multisample =
        desc.multisample ? *desc.multisample : MultisampleState{1, 0.0f, nullptr, false, false, false};
    VkPipelineMultisampleStateCreateInfo multisampleInfo{};
    multisampleInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // Keeps the sample-count bits from 1 to 64. The default of 1 is single-sampled.
    multisampleInfo.rasterizationSamples = VkSampleCountFlagBits(multisample.samples & 0x7F);
    multisampleInfo.sampleShadingEnable = multisample.sampleShadingEnable;
    multisampleInfo.minSampleShading = multisample.minSampleShading;
    multisampleInfo.pSampleMask = multisample.sampleMask;
    multisampleInfo.alphaToCoverageEnable = multisample.alphaToCoverageEnable;
    multisampleInfo.alphaToOneEnable = multisample.alphaToOneEnable;

    VkPipelineDepthStencilStateCreateInfo depthInfo{};
    depthInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // Without a description the struct stays zeroed, so depth and stencil tests and writes are
    // off.
    if (desc.depthStencil)
    {
        const DepthStencilState& d = *desc.depthStencil;
        auto stencil = [](const StencilOpState& s)
        {
            return VkStencilOpState{vkpipeline::stencilOp(s.failOp),
                                    vkpipeline::stencilOp(s.passOp),
                                    vkpipeline::stencilOp(s.depthFailOp),
                                    vkpipeline::compareOp(s.compareOp),
                                    s.compareMask,
                                    s.writeMask,
                                    s.reference};
        };
        depthInfo.depthTestEnable = d.depthTestEnable;
        depthInfo.depthWriteEnable = d.depthWriteEnable;
        depthInfo.depthCompareOp = vkpipeline::compareOp(d.depthCompareOp);
        depthInfo.depthBoundsTestEnable = d.depthBoundsTestEnable;
        depthInfo.stencilTestEnable = d.stencilTestEnable;
        depthInfo.front = stencil(d.front);
        depthInfo.back = stencil(d.back);
        depthInfo.minDepthBounds = d.minDepthBounds;
        depthInfo.maxDepthBounds = d.maxDepthBounds;
    }

    std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    VkPipelineColorBlendStateCreateInfo blendInfo{};
    blendInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    // Without a blend description there are no attachment states and logic ops are off.
    if (desc.blend)
    {
        const BlendState& b = *desc.blend;
        for (uint32_t i = 0; i < b.attachmentCount; ++i)
        {
            const BlendAttachment& a = b.attachments[i];
            blendAttachments.push_back(
                {a.blendEnable, vkpipeline::blendFactor(a.srcColorFactor),
                 vkpipeline::blendFactor(a.dstColorFactor), vkpipeline::blendOp(a.colorBlendOp),
                 vkpipeline::blendFactor(a.srcAlphaFactor), vkpipeline::blendFactor(a.dstAlphaFactor),
                 vkpipeline::blendOp(a.alphaBlendOp), a.colorWriteMask & 0xFu});
        }
        blendInfo.logicOpEnable = b.logicOpEnable;
        blendInfo.logicOp = vkpipeline::logicOp(b.logicOp);
        std::copy(b.blendConstants, b.blendConstants + 4, blendInfo.blendConstants);
    }
    blendInfo.attachmentCount = uint32_t(blendAttachments.size());
    blendInfo.pAttachments = blendAttachments.data();

    std::vector<VkDynamicState> dynamic = vkpipeline::dynamicStates(pipeline->dynamicStateBits);
    VkPipelineDynamicStateCreateInfo dynamicInfo{};
    dynamicInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamicInfo.dynamicStateCount = uint32_t(dynamic.size());
    dynamicInfo.pDynamicStates = dynamic.data();

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInfo;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportInfo;
    info.pRasterizationState = &rasterInfo;
    info.pMultisampleState = &multisampleInfo;
    info.pDepthStencilState = &depthInfo;
    info.pColorBlendState = &blendInfo;
    // With no dynamic states, no dynamic-state struct is passed at all.
    info.pDynamicState = dynamic.empty() ? nullptr : &dynamicInfo;
    info.layout = pipeline->layout;
    // The pipeline is made for this pass's render pass and subpass only.
    info.renderPass = pass->renderPass;
    info.subpass = pass->subpass;
    vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->pipeline);
    // destroyGraphicsPipeline removes the pipeline from this list again.
    pass->pipelines.push_back(pipeline);
    return pipeline;
}

void destroyGraphicsPipeline(GraphicsPass* basePass, GraphicsPipeline* basePipeline)
{
    auto* pass = static_cast<VulkanGraphicsPass*>(basePass);
    auto* pipeline = static_cast<VulkanGraphicsPipeline*>(basePipeline);
    if (!pipeline)
        return;
    // The device comes from the global context rather than the pass, so destruction works with a
    // null pass.
    VkDevice device = contextDevice();
    vkDestroyPipelineLayout(device, pipeline->layout, nullptr);
    vkDestroyPipeline(device, pipeline->pipeline, nullptr);
    // A null pass skips the list removal; the Vulkan objects and the struct are still freed.
    if (pass)
        std::erase(pass->pipelines, pipeline);
    delete pipeline;
}

void setDynamicStates(GraphicsPipeline* pipeline, const DynamicState* states)
{
    // Only the pointer is kept, so the caller's array must stay alive for as long as the pipeline
    // draws with it.
    static_cast<VulkanGraphicsPipeline*>(pipeline)->dynamicStates = states;
}

ComputePipeline* createComputePipeline(ComputePass* basePass, ShaderModule* shader,
                                       DescriptorSetLayout* const* layouts, uint32_t layoutCount,
                                       uint32_t localSizeX, uint32_t localSizeY, uint32_t localSizeZ,
                                       const uint32_t* constants, uint32_t constantCount)
{
    auto* pass = static_cast<VulkanComputePass*>(basePass);
    VulkanRenderGraph* graph = pass->vulkanStage()->vulkanGraph();
    VkDevice device = graph->device;
    auto* pipeline = new VulkanComputePipeline();
    pipeline->pass = pass;

    std::vector<VkDescriptorSetLayout> setLayouts;
    for (uint32_t i = 0; i < layoutCount; ++i)
        setLayouts.push_back(layouts[i] ? layouts[i]->layout : VK_NULL_HANDLE);
    pipeline->layout = createPipelineLayout(device, setLayouts);

    // A pool is made only when the first layout exists and the graph has a graphics device. All
    // ownSetCount sets are allocated with layouts[0] into `sets`.
    if (layoutCount > 0 && layouts[0] && graph->graphicsDevice)
    {
        const uint64_t setCount = VulkanComputePipeline::ownSetCount;
        pipeline->descriptorPool = graph->graphicsDevice->createDescriptorPool(1, &setCount, layouts);
        graph->graphicsDevice->allocateDescriptorSets(pipeline->descriptorPool, layouts[0], setCount,
                                                      pipeline->sets);
    }

    // `specialisation` must outlive vkCreateComputePipelines, which reads it through
    // stage.pSpecializationInfo.
    vkpipeline::ComputeSpecialisation specialisation{};
    VkPipelineShaderStageCreateInfo stage{};
    stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    stage.module = shader ? shader->module : VK_NULL_HANDLE;
    stage.pName = "main";
    if (vkpipeline::computeSpecialisation(localSizeX, localSizeY, localSizeZ, constants, constantCount,
                                          specialisation))
        stage.pSpecializationInfo = &specialisation.info;
    VkComputePipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage = stage;
    info.layout = pipeline->layout;
    vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->pipeline);
    // Unlike a graphics pipeline, this one is not added to its pass's list.
    return pipeline;
}

// The pass is unused; the device comes from the global context.
void destroyComputePipeline(ComputePass*, ComputePipeline* basePipeline)
{
    auto* pipeline = static_cast<VulkanComputePipeline*>(basePipeline);
    if (!pipeline)
        return;
    VkDevice device = contextDevice();
    vkDestroyPipeline(device, pipeline->pipeline, nullptr);
    vkDestroyPipelineLayout(device, pipeline->layout, nullptr);
    // The pool is destroyed only when one was made and the context still has a graphics device.
    if (pipeline->descriptorPool && vulkanContext && vulkanContext->graphicsDevice)
        vulkanContext->graphicsDevice->destroyDescriptorPool(pipeline->descriptorPool);
    delete pipeline;
}

} // namespace gfx

/*
 * Turns the analysed render graph into Vulkan objects and synchronisation. build creates the
 * graph's transient images and buffers in one aliased allocation. It makes a render pass,
 * framebuffer and per-attachment views for each graphics pass with attachment outputs, and hands
 * them to the pass nodes and to the slots' attachment values. It then records pipeline barriers
 * between successive uses of each buffer and image. The vkgraph helpers derive load and store ops,
 * layouts, and stage and access masks from how each slot is connected and who reads it next.
 * destroyGpuObjects, also run by the destructor, releases what build made.
 */
#include "vulkan/VulkanGraphObjects.h"

#include "gfx/PixelFormat.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanFormats.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanRenderGraph.h"
#include "vulkan/VulkanUtil.h"

namespace vkgraph
{

namespace
{

// Only the single Depth code marks a depth attachment; every other format is treated as colour.
bool isDepth(uint32_t format)
{
    return format == gfx::PixelFormat::Depth;
}

// The input declaration through which `consumer` reads `slot` as a sampled image, or null.
const gfx::InputSlotDesc* sampledInput(const gfx::RenderGraphNode* consumer, uint32_t slot)
{
    // slot is a node-wide slot number, and inputs starts at the first input slot. With first 4 and
    // two inputs, slots 4 and 5 are valid, and slot 5 reads inputs[1].
    uint32_t first = consumer->getFirstInputSlot();
    if (slot < first || slot >= first + consumer->getInputCount())
        return nullptr;
    const gfx::InputSlotDesc& input = consumer->inputs[slot - first];
    return input.kind == gfx::SlotKind::SampledImage ? &input : nullptr;
}

// The last sampled read of what the attachment holds, in consumer order. A graph texture takes no
// part in the frame's work: whoever samples the texture reads the layer rendered into it.
const gfx::InputSlotDesc* lastSampledRead(const gfx::Attachment& attachment)
{
    const gfx::InputSlotDesc* last = nullptr;
    for (size_t k = 0; k < attachment.consumers.size(); ++k)
    {
        const gfx::RenderGraphNode* consumer = attachment.consumers[k];
        const gfx::InputSlotDesc* input = nullptr;
        // A graph texture that does not own this attachment forwards to its first attachment,
        // whose consumers are searched in turn. The address check keeps a texture from recursing
        // into the attachment being scanned. A later hit replaces an earlier one, so the last
        // reader wins.
        if (consumer->type == gfx::NodeType::GraphTexture && !consumer->attachments.empty() &&
            &consumer->attachments[0] != &attachment)
            input = lastSampledRead(consumer->attachments[0]);
        else
            input = sampledInput(consumer, attachment.consumerSlots[k]);
        if (input)
            last = input;
    }
    return last;
}

VkPipelineStageFlags shaderStagesToPipelineStages(uint32_t shaderStages)
{
    VkPipelineStageFlags mask = 0;
    if (shaderStages & gfx::ShaderStage::Vertex)
        mask |= VK_PIPELINE_STAGE_VERTEX_SHADER_BIT;
    if (shaderStages & gfx::ShaderStage::TessellationControl)
        mask |= VK_PIPELINE_STAGE_TESSELLATION_CONTROL_SHADER_BIT;
    if (shaderStages & gfx::ShaderStage::TessellationEvaluation)
        mask |= VK_PIPELINE_STAGE_TESSELLATION_EVALUATION_SHADER_BIT;
    if (shaderStages & gfx::ShaderStage::Geometry)
        mask |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    if (shaderStages & gfx::ShaderStage::Fragment)
        mask |= VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    if (shaderStages & gfx::ShaderStage::Compute)
        mask |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    if (shaderStages & gfx::ShaderStage::AllGraphics)
        mask |= VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT;
    return mask;
}

} // namespace

VkPipelineStageFlags sampledReadStage(uint32_t shaderStages)
{
    // Every stage named takes part: a read by more than one stage must wait in all of them.
    VkPipelineStageFlags mask = shaderStagesToPipelineStages(shaderStages);
    // With no stage named the mask would be zero, which a stage mask may not be, so top-of-pipe is
    // used as the stage that waits for nothing.
    return mask ? mask : VkPipelineStageFlags(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
}

VulkanAttachmentEntry attachmentEntry(const gfx::RenderGraphNode& pass, uint32_t slot,
                                      const gfx::OutputBinding& binding)
{
    VulkanAttachmentEntry entry;
    entry.imageIndex = binding.resourceIndex;
    // Without a sub-range, the entry keeps its default layer, mip and reserved values.
    if (binding.subRange)
    {
        entry.layer = binding.layer;
        entry.reserved = binding.reserved;
        entry.mipLevel = binding.mipLevel;
    }
    const bool depth = isDepth(pass.formats[slot]);

    const gfx::Attachment* source = pass.connections[slot];
    // Nothing connected, an Input or a Constant means the previous contents are not wanted. A
    // Constant is cleared on load; the others are left undefined.
    if (!source || source->kind == gfx::AttachmentKind::Input ||
        source->kind == gfx::AttachmentKind::Constant)
    {
        entry.loadOp = source && source->kind == gfx::AttachmentKind::Constant
                           ? VK_ATTACHMENT_LOAD_OP_CLEAR
                           : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        entry.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // Frames in flight overlap: the image's use by the previous frame (its passes, the
        // presenter's copy) must be over before this pass discards and overwrites it.
        entry.srcStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
        entry.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    }
    else if (source->kind == gfx::AttachmentKind::RenderOutput)
    {
        entry.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        // Loading the producer's output: its layout at this point is the producer's finalLayout,
        // chosen below by the same rule. Both sides therefore start from attachment-optimal, and
        // both switch to shader-read when the source has a sampled reader.
        entry.initialLayout = depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL
                                    : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        entry.srcStageMask =
            depth ? VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT : VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        entry.srcAccessMask =
            depth ? VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT : VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        // The producer stored it for a sampled read: that is the layout and the access to wait for.
        if (const gfx::InputSlotDesc* input = lastSampledRead(*source))
        {
            entry.initialLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
            entry.srcAccessMask = VK_ACCESS_SHADER_READ_BIT;
            entry.srcStageMask = sampledReadStage(input->stages);
        }
    }
    else
    {
        entry.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        entry.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        entry.srcStageMask = 0;
        entry.srcAccessMask = 0;
    }

    const gfx::Attachment& own = pass.attachments[slot];
    entry.finalLayout =
        depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // No consumer reads this output, so its contents are discarded and nothing after the pass
    // waits for it.
    if (own.consumers.empty())
    {
        entry.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        entry.dstStageMask = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
        entry.dstAccessMask = 0;
    }
    else
    {
        entry.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // The next pass loads the stored image as an attachment: depth is read at early fragment
        // tests, colour at colour-attachment output.
        entry.dstStageMask = depth ? VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT
                                   : VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        entry.dstAccessMask =
            depth ? VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT : VK_ACCESS_COLOR_ATTACHMENT_READ_BIT;
        // A sampled reader makes the pass end in shader-read layout, and the reading shader stages
        // wait for the store.
        if (const gfx::InputSlotDesc* input = lastSampledRead(own))
        {
            entry.finalLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
            entry.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
            entry.dstStageMask = sampledReadStage(input->stages);
        }
    }
    return entry;
}

VulkanRenderPassSetup renderPassSetup(const gfx::RenderGraphNode& pass,
                                      const std::vector<gfx::OutputBinding>& bindings)
{
    VulkanRenderPassSetup setup;
    setup.width = pass.width;
    setup.height = pass.height;
    // Entry i describes slot i, and slots beyond the bindings get no entry: 3 attachment outputs
    // with 2 bindings give 2 entries.
    for (uint32_t slot = 0; slot < pass.attachmentOutputCount && slot < bindings.size(); ++slot)
        setup.entries.push_back(attachmentEntry(pass, slot, bindings[slot]));
    return setup;
}

VkAccessFlags accessMaskOf(const gfx::ResourceUsage& usage, bool depth)
{
    const bool reads = usage.access & gfx::AccessKind::Read;
    const bool writes = usage.access & gfx::AccessKind::Write;
    // SlotKind and AttachmentKind constants share one switch, which compiles only while no two of
    // the listed constants are equal. Only storage kinds and render outputs look at the read and
    // write bits.
    switch (usage.kind)
    {
    case gfx::SlotKind::StorageBuffer:
    case gfx::SlotKind::StorageImage:
        return (reads ? VK_ACCESS_SHADER_READ_BIT : 0) | (writes ? VK_ACCESS_SHADER_WRITE_BIT : 0);
    case gfx::SlotKind::UniformBuffer:
        return VK_ACCESS_UNIFORM_READ_BIT;
    case gfx::SlotKind::VertexBuffer:
        return VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT;
    case gfx::SlotKind::IndexBuffer:
        return VK_ACCESS_INDEX_READ_BIT;
    case gfx::SlotKind::IndirectBuffer:
        return VK_ACCESS_INDIRECT_COMMAND_READ_BIT;
    case gfx::SlotKind::SampledImage:
        // A sampled read after a write must see the write.
        return VK_ACCESS_SHADER_READ_BIT;
    case gfx::AttachmentKind::RenderOutput:
        if (depth)
            return (reads ? VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT : 0) |
                   (writes ? VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT : 0);
        return (reads ? VK_ACCESS_COLOR_ATTACHMENT_READ_BIT : 0) |
               (writes ? VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT : 0);
    // A Constant slot's use is counted as a transfer write.
    case gfx::AttachmentKind::Constant:
        return VK_ACCESS_TRANSFER_WRITE_BIT;
    default:
        return 0;
    }
}

VkPipelineStageFlags stageMaskOf(const gfx::ResourceUsage& usage)
{
    // Shader stages come from the usage. Vertex, index and indirect buffers add their
    // fixed-function stage, and a usage naming no stage of any kind gives 0.
    VkPipelineStageFlags mask = shaderStagesToPipelineStages(usage.stages);
    // Vertex and index buffers are both read by the vertex input stage.
    if (usage.kind == gfx::SlotKind::VertexBuffer || usage.kind == gfx::SlotKind::IndexBuffer)
        mask |= VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
    if (usage.kind == gfx::SlotKind::IndirectBuffer)
        mask |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
    return mask;
}

// Only images used by shaders get a layout; every other use returns undefined, meaning the use
// imposes no layout of its own.
VkImageLayout layoutOf(const gfx::ResourceUsage& usage)
{
    switch (usage.kind)
    {
    case gfx::SlotKind::StorageImage:
        return VK_IMAGE_LAYOUT_GENERAL;
    case gfx::SlotKind::SampledImage:
        return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    default:
        return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

void subpassDependencies(const VulkanRenderPassSetup& setup, VkSubpassDependency out[2])
{
    // Example: a colour entry whose source had a fragment-shader sampled reader, plus a fresh
    // depth entry, give source stages ALL_COMMANDS | FRAGMENT_SHADER and access SHADER_READ |
    // MEMORY_WRITE.
    VkPipelineStageFlags srcStages = 0;
    VkPipelineStageFlags dstStages = 0;
    VkAccessFlags srcAccess = 0;
    VkAccessFlags dstAccess = 0;
    for (const VulkanAttachmentEntry& entry : setup.entries)
    {
        srcStages |= entry.srcStageMask;
        dstStages |= entry.dstStageMask;
        srcAccess |= entry.srcAccessMask;
        dstAccess |= entry.dstAccessMask;
    }
    // A stage mask may not be empty: an attachment with nothing to wait for waits for nothing.
    // Into the pass: the attachment reads and writes of the subpass wait (input-attachment reads
    // are not part of these stages and no pass uses them). Out of it: every graphics stage.
    out[0] = VkSubpassDependency{
        VK_SUBPASS_EXTERNAL,
        0,
        srcStages ? srcStages : VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT),
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        srcAccess,
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
        0};
    // Outgoing: attachment writes from any graphics stage are made visible to the union of what
    // the entries' next users wait for.
    out[1] = VkSubpassDependency{
        0,
        VK_SUBPASS_EXTERNAL,
        VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
        dstStages ? dstStages : VkPipelineStageFlags(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT),
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
        dstAccess,
        0};
}

} // namespace vkgraph

// Creates nothing yet; build must run before the passes have render passes, attachments or
// barriers. targets is stored as the caller's pointer, not copied.
VulkanGraphObjects::VulkanGraphObjects(VulkanDevice* graphicsDevice, VkDevice device,
                                       gfx::RenderGraphNode* const* sortedNodes, uint64_t nodeCount,
                                       gfx::RenderGraphNode* const* targets, uint64_t targetCount)
    : gfx::RenderGraphResources(sortedNodes, nodeCount), graphicsDevice(graphicsDevice), device(device),
      targets(targets), targetCount(targetCount)
{
}

VulkanGraphObjects::~VulkanGraphObjects()
{
    // Releases what build created.
    destroyGpuObjects();
}

bool VulkanGraphObjects::build()
{
    // The steps run in this order because each reads what an earlier one left. Render passes need
    // created images bound to memory, bindAttachments needs the render pass objects, and the
    // barriers need the image handles. A failure in createTransientResources stops before
    // attachments and barriers are set.
    analyse();
    buildPassTables();
    if (!createTransientResources())
        return false;
    bindAttachments();
    buildBarriers();
    return true;
}

void VulkanGraphObjects::buildPassTables()
{
    // Nodes with no attachment outputs keep 0, which then means nothing; only graphics passes with
    // outputs read setupIndex later, and graph textures get noSetup.
    setupIndex.assign(sortedNodeCount, 0);
    for (uint64_t n = 0; n < sortedNodeCount; ++n)
    {
        const gfx::RenderGraphNode* node = sortedNodes[n];
        if (node->type == gfx::NodeType::GraphTexture)
        {
            setupIndex[n] = vkgraph::noSetup;
            continue;
        }
        if (node->attachmentOutputCount == 0)
            continue;
        // setups and renderPassObjects grow in the same order, so setupIndex indexes both.
        setupIndex[n] = setups.size();
        setups.push_back(vkgraph::renderPassSetup(*node, nodeBindings[n]));
    }
}

bool VulkanGraphObjects::createTransientResources()
{
    bool made = true;
    std::vector<gfx::ResourceLifetime> lifetimes;
    // Each image gets an entry even when refused, so images[i] stays the graph's image i. Refusals
    // are reported one by one, and the loop never stops early.
    for (uint64_t i = 0; i < getImageCount(); ++i)
    {
        const gfx::GraphImage& record = getImage(i);
        std::string refusal =
            graphicsDevice->imageRefusal(record.kind, record.usage, record.format, record.width, record.height,
                                         record.depth, record.layers, record.mips);
        // The device takes 32-bit sizes, which an image it does not refuse has. A refused image is not
        // asked for: it stands in the list without a handle.
        const auto width = uint32_t(record.width), height = uint32_t(record.height),
                   depth = uint32_t(record.depth), layers = uint32_t(record.layers),
                   mips = uint32_t(record.mips);
        // A refused image becomes a placeholder with a null handle that still carries the record's
        // sizes, kind and format for code that reads them.
        images.push_back(refusal.empty()
                             ? graphicsDevice->createImage(record.kind, record.usage, record.format, width,
                                                           height, depth, layers, mips)
                             : new gfx::Image{VK_NULL_HANDLE, width, height, depth, layers, mips, record.kind,
                                              record.format});
        // Lifetimes are kept in image order so the aliased allocation can pair each image with its
        // span.
        lifetimes.push_back(getImageLifetime(i));
        if (refusal.empty() && !images.back()->image)
            refusal = "it could not be created";
        if (!refusal.empty())
            made = refuse(describeImage(i), refusal);
    }
    // Dereferences the global context, so it must exist at this point.
    const VkPhysicalDeviceLimits& limits = vulkanContext->physicalDeviceProperties.limits;
    for (uint64_t i = 0; i < getBufferCount(); ++i)
    {
        // Nor is a refused buffer.
        std::string refusal =
            bufferBindingRefusal(i, limits.maxStorageBufferRange, limits.maxUniformBufferRange);
        // Same rule as for images: a refused buffer is a default-constructed placeholder at its
        // index.
        buffers.push_back(refusal.empty()
                              ? graphicsDevice->createBuffer(getBuffer(i).usage, getBuffer(i).size)
                              : new gfx::Buffer());
        if (refusal.empty() && !buffers.back()->buffer)
            refusal = "it could not be created";
        if (!refusal.empty())
            made = refuse(describeBuffer(i), refusal);
    }
    // Any refusal stops here: no memory is allocated and no render pass is made.
    if (!made)
        return false;
    // Buffers and images go in their graph index order, with the image lifetimes alongside. A null
    // block is reported as a refusal of the frame's whole memory.
    memory = graphicsDevice->allocateAliasedMemory(buffers.size(), buffers.data(), images.size(),
                                                   images.data(), lifetimes.data());
    if (!memory)
        return refuse("the memory of the frame's " + std::to_string(images.size()) + " render targets and " +
                          std::to_string(buffers.size()) + " buffers",
                      "it could not be allocated");
    // This runs only after memory is bound, because Vulkan requires a non-sparse image to be bound
    // to memory before a view of it can be created.
    createRenderPasses();
    return true;
}

void VulkanGraphObjects::createRenderPasses()
{
    // One render pass, framebuffer and set of views is made per setup, pushed in setup order.
    for (const VulkanRenderPassSetup& setup : setups)
    {
        VulkanRenderPassObject object;
        std::vector<VkAttachmentDescription> descriptions;
        std::vector<VkAttachmentReference> colourReferences;
        VkAttachmentReference depthReference{};
        bool hasDepth = false;
        for (const VulkanAttachmentEntry& entry : setup.entries)
        {
            const gfx::Image* image = images[entry.imageIndex];
            const bool depth = image->format == gfx::PixelFormat::Depth;
            const VkFormat format = vkutil::toVkFormat(image->format);
            VkImageViewCreateInfo viewInfo{};
            viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
            viewInfo.image = image->image;
            viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
            viewInfo.format = format;
            viewInfo.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                                   VK_COMPONENT_SWIZZLE_A};
            // The view covers exactly one mip and one layer, the ones the binding's sub-range
            // chose.
            viewInfo.subresourceRange = {
                VkImageAspectFlags(depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT),
                uint32_t(entry.mipLevel), 1, uint32_t(entry.layer), 1};
            VkImageView view = VK_NULL_HANDLE;
            vkCreateImageView(device, &viewInfo, nullptr, &view);
            object.views.push_back(view);

            VkAttachmentDescription description{};
            description.format = format;
            description.samples = VK_SAMPLE_COUNT_1_BIT;
            description.loadOp = VkAttachmentLoadOp(entry.loadOp);
            description.storeOp = VkAttachmentStoreOp(entry.storeOp);
            description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
            description.initialLayout = VkImageLayout(entry.initialLayout);
            description.finalLayout = VkImageLayout(entry.finalLayout);
            // Descriptions and views are pushed in entry order, so attachment i of the render pass
            // is view i of the framebuffer.
            const uint32_t index = uint32_t(descriptions.size());
            descriptions.push_back(description);
            // Depth entries go to the depth reference; all others become colour references in
            // entry order.
            if (depth)
            {
                depthReference = {index, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
                hasDepth = true;
            }
            else
            {
                colourReferences.push_back({index, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
            }
        }
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = uint32_t(colourReferences.size());
        subpass.pColorAttachments = colourReferences.data();
        subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
        VkSubpassDependency dependencies[2];
        vkgraph::subpassDependencies(setup, dependencies);
        VkRenderPassCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        info.attachmentCount = uint32_t(descriptions.size());
        info.pAttachments = descriptions.data();
        info.subpassCount = 1;
        info.pSubpasses = &subpass;
        info.dependencyCount = 2;
        info.pDependencies = dependencies;
        vkCreateRenderPass(device, &info, nullptr, &object.renderPass);

        VkFramebufferCreateInfo framebufferInfo{};
        framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebufferInfo.renderPass = object.renderPass;
        framebufferInfo.attachmentCount = uint32_t(object.views.size());
        framebufferInfo.pAttachments = object.views.data();
        // The framebuffer takes the pass's size, not the images' sizes.
        framebufferInfo.width = setup.width;
        framebufferInfo.height = setup.height;
        framebufferInfo.layers = 1;
        vkCreateFramebuffer(device, &framebufferInfo, nullptr, &object.framebuffer);
        renderPassObjects.push_back(std::move(object));
    }
}

void VulkanGraphObjects::bindAttachments()
{
    for (uint64_t n = 0; n < sortedNodeCount; ++n)
    {
        gfx::RenderGraphNode* node = sortedNodes[n];
        const std::vector<gfx::OutputBinding>& bindings = nodeBindings[n];
        // Other node types, and passes with no attachment outputs, skip this. setupIndex is valid
        // here because buildPassTables set it for every such graphics pass.
        if (node->type == gfx::NodeType::GraphicsPass && node->attachmentOutputCount > 0)
        {
            auto* pass = static_cast<VulkanGraphicsPass*>(node);
            const VulkanRenderPassSetup& setup = setups[setupIndex[n]];
            const VulkanRenderPassObject& object = renderPassObjects[setupIndex[n]];
            pass->framebuffer = object.framebuffer;
            pass->attachmentCount = uint32_t(setup.entries.size());
            pass->renderArea = {setup.width, setup.height};
            pass->renderPass = object.renderPass;
            pass->subpass = 0;
            for (uint32_t i = 0; i < setup.entries.size(); ++i)
            {
                gfx::Image* image = images[setup.entries[i].imageIndex];
                // The holder wraps the render pass's own view so the attachment value can name it
                // without a second view. Holders are deleted on their own, while the views go with
                // the render pass objects.
                auto* holder = new gfx::ImageView{image, object.views[i]};
                attachmentViewHolders.push_back(holder);
                node->attachments[i].value.image = gfx::ImageValue{holder, image->width, image->height};
                pass->attachmentImages[i] = image->image;
                pass->attachmentViews[i] = object.views[i];
            }
        }
        // The remaining slots start at 0 for a graph texture and after the attachment outputs for
        // a pass. Each image slot gets its own full view from the device, kept in imageViews for
        // destruction.
        const uint32_t first = node->type == gfx::NodeType::GraphTexture ? 0 : node->attachmentOutputCount;
        for (uint32_t slot = first; slot < bindings.size() && slot < node->attachments.size(); ++slot)
        {
            const gfx::OutputBinding& binding = bindings[slot];
            if (binding.resourceIndex == gfx::UnassignedResource)
                continue;
            gfx::AttachmentDesc& value = node->attachments[slot].value;
            if (binding.resourceType == gfx::ResourceType::Buffer)
            {
                gfx::Buffer* buffer = buffers[binding.resourceIndex];
                // Buffer slots always see the whole buffer from offset 0.
                value.buffer = gfx::BufferValue{buffer, 0, buffer->size};
            }
            else
            {
                gfx::Image* image = images[binding.resourceIndex];
                gfx::ImageView* view = graphicsDevice->createImageView(image);
                imageViews.push_back(view);
                value.image = gfx::ImageValue{view, image->width, image->height};
            }
        }
    }
}

void VulkanGraphObjects::buildBarriers()
{
    for (uint64_t b = 0; b < getBufferCount() && b < buffers.size(); ++b)
    {
        const std::vector<gfx::ResourceUsage>& usages = getBufferUsages(b);
        // For each write, one barrier after the writer covers every following use, up to and
        // including the next write. Example: uses W(A), R(B), R(C), W(D) give one barrier after A
        // whose destination is B, C and D. D, as the last use, gets none, and reads never start a
        // barrier.
        for (size_t i = 0; i + 1 < usages.size(); ++i)
        {
            if (usages[i].access == gfx::AccessKind::Read)
                continue;
            VulkanPassWork* work = passWork(sortedNodes[usages[i].node]);
            if (!work)
                continue;
            VkAccessFlags dstAccess = 0;
            VkPipelineStageFlags dstStages = 0;
            for (size_t k = i + 1; k < usages.size(); ++k)
            {
                dstAccess |= vkgraph::accessMaskOf(usages[k], false);
                dstStages |= vkgraph::stageMaskOf(usages[k]);
                if (usages[k].access != gfx::AccessKind::Read)
                    break;
            }
            VkBufferMemoryBarrier barrier{};
            barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
            barrier.srcAccessMask = vkgraph::accessMaskOf(usages[i], false);
            barrier.dstAccessMask = dstAccess;
            barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.buffer = buffers[b] ? buffers[b]->buffer : VK_NULL_HANDLE;
            barrier.offset = 0;
            barrier.size = buffers[b] ? buffers[b]->size : VK_WHOLE_SIZE;
            // All buffer barriers after a pass share one batch, whose stage masks are the OR of
            // theirs.
            VulkanBarrierBatch& batch = work->afterBarriers;
            batch.bufferBarriers.push_back(barrier);
            batch.srcStageMask |= vkgraph::stageMaskOf(usages[i]);
            batch.dstStageMask |= dstStages;
            batch.used = true;
        }
    }

    for (uint64_t m = 0; m < getImageCount() && m < images.size(); ++m)
    {
        // A graph texture's slots only pass its layers on; its uses stand between a writer and the
        // readers without doing anything, so the barriers skip them.
        std::vector<gfx::ResourceUsage> usages;
        for (const gfx::ResourceUsage& usage : getImageUsages(m))
            if (sortedNodes[usage.node]->type != gfx::NodeType::GraphTexture)
                usages.push_back(usage);
        if (usages.empty())
            continue;
        const bool depth = getImage(m).format == gfx::PixelFormat::Depth;
        const VkImageSubresourceRange range{
            VkImageAspectFlags(depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0,
            VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        const VkImage image = images[m] ? images[m]->image : VK_NULL_HANDLE;
        auto imageBarrier = [&](VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkImageLayout from,
                                VkImageLayout to) {
            return vkutil::imageBarrier(image, range, from, to, {srcAccess, dstAccess});
        };
        // Image barriers set both stage masks to all commands, which covers whatever buffer
        // barriers ORed into the same batch.
        auto add = [](VulkanBarrierBatch& batch, const VkImageMemoryBarrier& barrier)
        {
            batch.imageBarriers.push_back(barrier);
            batch.srcStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
            batch.dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
            batch.used = true;
        };

        const gfx::ResourceUsage& first = usages.front();
        const gfx::RenderGraphNode* firstNode = sortedNodes[first.node];
        const gfx::Attachment* firstSource =
            first.slot < firstNode->connections.size() ? firstNode->connections[first.slot] : nullptr;
        // A first use that is not a render output, with nothing or an Input connected, starts from
        // undefined. Render outputs are left out because their render pass sets the initial
        // layout.
        if (first.kind != gfx::AttachmentKind::RenderOutput &&
            (!firstSource || firstSource->kind == gfx::AttachmentKind::Input))
        {
            // The bytes may have held another image (aliased memory) or this one in the previous
            // frame: earlier writes are waited for before the contents are discarded.
            if (VulkanPassWork* work = passWork(sortedNodes[first.node]))
                add(work->beforeBarriers,
                    imageBarrier(VK_ACCESS_MEMORY_WRITE_BIT, vkgraph::accessMaskOf(first, depth),
                                 VK_IMAGE_LAYOUT_UNDEFINED, vkgraph::layoutOf(first)));
        }

        for (size_t i = 0; i + 1 < usages.size(); ++i)
        {
            const gfx::ResourceUsage& u = usages[i];
            const gfx::ResourceUsage& w = usages[i + 1];
            // Pairs involving a render output are left to the render pass's own layouts and
            // dependencies.
            if (u.kind == gfx::AttachmentKind::RenderOutput || w.kind == gfx::AttachmentKind::RenderOutput)
                continue;
            VulkanPassWork* work = passWork(sortedNodes[u.node]);
            if (!work)
                continue;
            const gfx::RenderGraphNode* node = sortedNodes[u.node];
            const gfx::Attachment* source =
                u.slot < node->connections.size() ? node->connections[u.slot] : nullptr;
            // A use fed by a Constant is noted in the pass work with the layout that use needs;
            // this happens before the read-read skip below.
            if (source && source->kind == gfx::AttachmentKind::Constant)
            {
                work->clearedSlots.push_back(u.slot);
                work->clearedFinalLayouts.push_back(vkgraph::layoutOf(u));
            }
            // Two reads of the same kind in a row keep one layout and need no ordering, so no
            // barrier is added.
            if (u.kind == w.kind && u.access == gfx::AccessKind::Read && w.access == gfx::AccessKind::Read)
                continue;
            // A barrier cannot move an image to the undefined layout: a use without a layout of its
            // own keeps the one the image is in.
            VkImageLayout from = vkgraph::layoutOf(u);
            VkImageLayout to = vkgraph::layoutOf(w);
            // Example: a sampled read followed by a use with no layout keeps
            // SHADER_READ_ONLY_OPTIMAL; if neither use has a layout, the image goes to GENERAL.
            if (to == VK_IMAGE_LAYOUT_UNDEFINED)
                to = from == VK_IMAGE_LAYOUT_UNDEFINED ? VK_IMAGE_LAYOUT_GENERAL : from;
            add(work->afterBarriers,
                imageBarrier(vkgraph::accessMaskOf(u, depth), vkgraph::accessMaskOf(w, depth), from, to));
        }
    }
}

void VulkanGraphObjects::destroyGpuObjects()
{
    // Without a device, only the lists are emptied and nothing is destroyed.
    if (!graphicsDevice)
    {
        images.clear();
        buffers.clear();
        return;
    }
    // Memory is freed first, then the render passes with their views, the images, the device views
    // and the buffers. The holders come last, since their views went with the render passes.
    graphicsDevice->freeMemory(memory);
    memory = nullptr;
    for (VulkanRenderPassObject& object : renderPassObjects)
    {
        for (VkImageView view : object.views)
            vkDestroyImageView(device, view, nullptr);
        vkDestroyFramebuffer(device, object.framebuffer, nullptr);
        vkDestroyRenderPass(device, object.renderPass, nullptr);
    }
    renderPassObjects.clear();
    for (gfx::Image* image : images)
        graphicsDevice->destroyImage(image);
    images.clear();
    for (gfx::ImageView* view : imageViews)
        graphicsDevice->destroyImageView(view);
    imageViews.clear();
    for (gfx::Buffer* buffer : buffers)
        graphicsDevice->destroyBuffer(buffer);
    buffers.clear();
    for (gfx::ImageView* holder : attachmentViewHolders)
        delete holder;
    // With every list emptied, a repeat call finds nothing left in them to destroy.
    attachmentViewHolders.clear();
}

/*
 * Builds, on the first call only, the table of the Vulkan loader's command entry points that the
 * writer and replayer use by default.
 */
#include "vulkan/VulkanCommandStream.h"

const VulkanCommandFunctions& vulkanLoaderCommands()
{
    // The initializer order must match the struct's field order.
    static const VulkanCommandFunctions functions = {
        vkCmdBindPipeline,        vkCmdDispatch,       vkCmdBindIndexBuffer,       vkCmdBindVertexBuffers,
        vkCmdDrawIndexedIndirect, vkCmdDrawIndexed,    vkCmdBindDescriptorSets,    vkCmdPipelineBarrier,
        vkCmdSetViewport,         vkCmdSetScissor,     vkCmdSetLineWidth,          vkCmdSetDepthBias,
        vkCmdSetBlendConstants,   vkCmdSetDepthBounds, vkCmdSetStencilCompareMask, vkCmdSetStencilWriteMask,
        vkCmdSetStencilReference,
    };
    return functions;
}

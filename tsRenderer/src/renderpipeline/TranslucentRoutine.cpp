/*
 * Draws translucent geometry far to near over a blurred mip chain of the incoming colour. Each
 * frame the colour is downsampled level by level, and a level can also be blurred vertically and
 * then horizontally. Each level's result fills one mip of chainTexture, which the geometry samples
 * at binding 11, with the chain's level count at binding 12. Render sets go to a
 * SortedRenderSetProcessor that draws into this pass's depth and colour. init, then
 * createPipelines, must run before update and execute, and execute records the chain before the
 * geometry.
 */
#include "renderpipeline/TranslucentRoutine.h"

#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"
#include "renderpipeline/AlphaBlend.h"
#include "renderpipeline/PostProcessPassSizes.h"
#include "renderpipeline/TransparentRoutine.h"
#include "scene/FrameConstants.h"

#include <cstring>

namespace
{

// The main pass's input slot that receives the chain texture.
constexpr uint32_t kChainSlot = 2;

// This routine's refusals name the place in its source, as they always have.
void logUnhandled(int line)
{
    Logger::instance().log(LogLevel::FatalError, 2048,
                           "Case not handled in tsRenderer/src/renderpipeline/TranslucentRoutine:%d", line);
}

// The blur passes' block: the level's size and its inverse, 16 bytes.
struct LevelSize
{
    float width;
    float height;
    float inverseWidth;
    float inverseHeight;
};

} // namespace

// Level 0 is never blurred; the given flags apply to levels 1 and up. For example, {true, false}
// gives levelCount 3 and levelBlur {false, true, false}.
TranslucentRoutine::TranslucentRoutine(uint32_t colourFormat, const std::vector<bool>& blurFlags)
    : colourFormat(colourFormat), levelCount(blurFlags.size() + 1)
{
    levelBlur.push_back(false);
    levelBlur.insert(levelBlur.end(), blurFlags.begin(), blurFlags.end());
    downsamplePasses.resize(levelCount);
    verticalBlurPasses.resize(levelCount);
    horizontalBlurPasses.resize(levelCount);
}

// Valid only after init, for a level below chainLevelCount.
uint32_t TranslucentRoutine::getLevelWidth(uint64_t level) const
{
    return static_cast<uint32_t>(downsamplePasses[level].state.viewport.width);
}

uint32_t TranslucentRoutine::getLevelHeight(uint64_t level) const
{
    return static_cast<uint32_t>(downsamplePasses[level].state.viewport.height);
}

void TranslucentRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    viewIndex = context.viewIndex;
    processor.setViewIndex(viewIndex);
    bindingSets.setRegistry(renderer->getRegistry());
    slots = makeLitInputSlots(context, kChainSlot + 1);

    std::vector<gfx::InputSlotDesc> inputs = {
        {gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read}};
    for (const gfx::InputSlotDesc& input : litInputSlotDescs(slots))
        inputs.push_back(input);
    // Depth at 0 and colour at 1; getOutputConnection uses the same indices.
    const gfx::GraphicsPassDesc desc{2, {gfx::PixelFormat::Depth, colourFormat}, context.width, context.height};
    pass = gfx::createGraphicsPass(stage, desc, static_cast<uint32_t>(inputs.size()), inputs.data(), 0, nullptr);
    pipelineCache.pass = pass;

    const BlendState blend = alphaBlendState();
    // The two states differ only in depth writes; bindingSets gets both.
    depthWriteState = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
    noDepthWriteState = depthWriteState;
    noDepthWriteState.depthStencil.depthWriteEnable = false;
    bindingSets.setStates(depthWriteState, noDepthWriteState);

    // Below 16 pixels level 0 holds fewer mip levels than the chain has: the smallest are left out.
    const std::vector<PassSize> sizes = translucentChainSizes(context.width, context.height, levelCount);
    // chainLevelCount can be less than levelCount, and every later loop is bounded by it.
    chainLevelCount = sizes.size();
    // One texture the size of level 0, with one mip per chain level.
    chainTexture = gfx::createGraphTexture(stage, gfx::ImageKind::Image2D, colourFormat, sizes[0].width,
                                           sizes[0].height, 1, 1, static_cast<uint32_t>(chainLevelCount));
    for (uint64_t i = 0; i < chainLevelCount; ++i)
    {
        // Downsample passes have no pool and no block; only blur passes get the pool and a
        // LevelSize block.
        RoutinePassDesc levelDesc{stage, &colourFormat, 1, sizes[i].width, sizes[i].height, nullptr, 0};
        common().createPass(downsamplePasses[i], levelDesc, 1, false);
        // Each level downsamples the previous level's unblurred output, so blurs do not compound
        // down the chain.
        if (i > 0)
            gfx::setInputAttachment(downsamplePasses[i].pass, 1, gfx::getOutputAttachment(downsamplePasses[i - 1].pass, 0));
        gfx::Attachment* level = gfx::getOutputAttachment(downsamplePasses[i].pass, 0);
        if (levelBlur[i])
        {
            levelDesc.pool = context.pool;
            levelDesc.uniformSize = sizeof(LevelSize);
            common().createPass(verticalBlurPasses[i], levelDesc, 1, false);
            common().createPass(horizontalBlurPasses[i], levelDesc, 1, false);
            gfx::setInputAttachment(verticalBlurPasses[i].pass, 1, level);
            gfx::setInputAttachment(horizontalBlurPasses[i].pass, 1,
                                    gfx::getOutputAttachment(verticalBlurPasses[i].pass, 0));
            level = gfx::getOutputAttachment(horizontalBlurPasses[i].pass, 0);
        }
        // Mip i receives the blurred result when the level is blurred, else the downsample output.
        gfx::setInputAttachment(chainTexture, static_cast<uint32_t>(i), level);
    }
    gfx::setInputAttachment(pass, kChainSlot, gfx::getOutputAttachment(chainTexture, 0));

    // A 4-byte per-frame block holding the chain's level count.
    levelCountBuffer = SharedBufferRef{
        context.pool->createBuffer(4, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform)->getBuffer(),
        context.pool, 4};

    gfx::SamplerDesc sampler{};
    sampler.mipmapMode = gfx::MipmapMode::Linear;
    sampler.minFilter = sampler.magFilter = gfx::Filter::Linear;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = gfx::AddressMode::ClampToEdge;
    // Linear filtering across mips with edge clamping; maxLod uses levelCount, not
    // chainLevelCount.
    sampler.maxLod = static_cast<float>(levelCount);
    sampler.compareOp = gfx::CompareOp::Always;
    sampler.borderColor = gfx::BorderColor::OpaqueWhiteFloat;
    chainSampler = renderer->getRegistry()->createSampler(sampler);
}

void TranslucentRoutine::createPipelines(SharedDataMap& sharedData)
{
    // The image and count bindings must match the descriptions bindingSets builds from them.
    const RoutineImageBinding chain{11, 0, {{gfx::getAttachmentImage(pass, kChainSlot).view, chainSampler->getSampler()}}};
    const RoutineUniformBinding count{12, levelCountBuffer.buffer, 4, 0, gfx::DescriptorType::UniformBufferDynamic};
    bindingSets.describe(sharedData, pass, slots, {count}, {chain});
    ts::Sampler* sampler = common().getDefaultSampler();
    for (uint64_t i = 0; i < chainLevelCount; ++i)
    {
        // Blur pipelines are made only for flagged levels, matching the passes init created.
        common().createPassPipeline(downsamplePasses[i], "textureToTexture", sampler);
        if (!levelBlur[i])
            continue;
        common().createPassPipeline(verticalBlurPasses[i], "gaussianBlurVertical15x15", sampler);
        common().createPassPipeline(horizontalBlurPasses[i], "gaussianBlurHorizontal15x15", sampler);
    }
}

void TranslucentRoutine::release()
{
    bindingSets.release();
    pipelineCache.release();
    pass = nullptr;
    // Only levels below chainLevelCount were created, and only flagged levels have blur passes.
    for (uint64_t i = 0; i < chainLevelCount; ++i)
    {
        common().destroyPass(downsamplePasses[i]);
        if (levelBlur[i])
        {
            common().destroyPass(verticalBlurPasses[i]);
            common().destroyPass(horizontalBlurPasses[i]);
        }
    }
}

bool TranslucentRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    const LitInputSlot input = findLitInputSlot(slots, connection);
    if (!input.slot)
    {
        // A slot refused quietly is not logged, but the connection is still refused.
        if (!input.refusedQuietly)
            logUnhandled(317);
        return false;
    }
    // The incoming colour is the chain's source and the target the geometry blends into.
    if (connection.semantic == ConnectionSemantic::Color)
        gfx::setInputAttachment(downsamplePasses[0].pass, 1, attachment);
    gfx::setInputAttachment(pass, *input.slot, attachment);
    return true;
}

gfx::Attachment* TranslucentRoutine::getOutputConnection(const RoutineConnection& connection)
{
    if (connection.semantic == ConnectionSemantic::Depth)
        return gfx::getOutputAttachment(pass, 0);
    if (connection.semantic == ConnectionSemantic::Color)
        return gfx::getOutputAttachment(pass, 1);
    logUnhandled(336);
    return nullptr;
}

void TranslucentRoutine::update(const ViewList& views)
{
    // The first view's camera is kept for execute's far-to-near sort.
    cameraPlacement(*views.views[0], cameraPosition, cameraForward);
    processor.updateObjectDescriptorSets(renderer->getRegistry());
    gfx::Device* device = renderer->getRegistry()->getDevice();
    const auto count = static_cast<uint32_t>(chainLevelCount);
    // The count goes into this frame's data of the buffer on every update.
    std::memcpy(gfx::getFrameData(device, levelCountBuffer.buffer), &count, 4);
    // Starts at 1 because level 0 is never blurred. Both blurs read the level's own size; for
    // example, a 960x540 level gives {960, 540, 1/960, 1/540}.
    for (uint64_t i = 1; i < chainLevelCount; ++i)
    {
        if (!levelBlur[i])
            continue;
        const float w = downsamplePasses[i].state.viewport.width, h = downsamplePasses[i].state.viewport.height;
        const LevelSize size{w, h, 1.0f / w, 1.0f / h};
        writeUniforms(verticalBlurPasses[i], size);
        writeUniforms(horizontalBlurPasses[i], size);
    }
}

void TranslucentRoutine::execute()
{
    for (uint64_t i = 0; i < chainLevelCount; ++i)
    {
        common().recordPass(downsamplePasses[i], true, nullptr);
        if (levelBlur[i])
        {
            common().recordPass(verticalBlurPasses[i], true, nullptr);
            common().recordPass(horizontalBlurPasses[i], true, nullptr);
        }
    }
    // The chain passes are recorded first, so every mip is written before the geometry samples it.
    processor.execute(DrawContext{bindingSets.sets(), 3, &pipelineCache, pass, 2}, cameraPosition, cameraForward);
}

void TranslucentRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    // Removed sets also give up their object descriptor sets in the processor.
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void TranslucentRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    processor.addRenderSets(count, sets, renderer->getRegistry());
}

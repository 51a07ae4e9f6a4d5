/*
 * Owns the resources shared by fullscreen render passes: two fullscreen-triangle meshes in one
 * pool and three samplers, all built in the constructor. Its helpers give a RoutinePass its
 * lifecycle. createPass or createPassEx makes the graphics pass, its fixed state and an optional
 * uniform buffer. createPassPipeline or createPassPipelineEx then checks an effect against the
 * bindings, writes descriptor set 0 and builds the pipeline. recordPass draws one triangle per
 * call, and destroyPass frees what the pass owns. release destroys the shared pool and needs the
 * renderer still set.
 */
#include "RenderCommon.h"

#include "DescriptorSetAllocator.h"
#include "Effect.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"

#include <algorithm>
#include <iterator>
#include <string>

RenderCommon::RenderCommon(Renderer* owner) : renderer(owner)
{
    createFullscreenMeshes();
    createSamplers();
}

RenderCommon::~RenderCommon() = default;

void RenderCommon::release()
{
    if (pool)
    {
        // Destroying the pool frees the buffers of both fullscreen meshes.
        pool->release();
        renderer->getRegistry()->destroyResourcePool(pool);
        pool = nullptr;
    }
    renderer = nullptr;
}

void RenderCommon::createFullscreenMeshes()
{
    ts::ResourceRegistry* registry = renderer->getRegistry();
    pool = registry->createResourcePool();
    const uint32_t withTexCoords[] = {gfx::PixelFormat::R32G32B32Float, gfx::PixelFormat::R32G32Float};
    // Both meshes get 3 vertices and 3 32-bit indices, with transfer-destination usage so the
    // uploads below can fill them.
    const ts::MeshBufferDesc buffers{gfx::PixelFormat::R32Uint, 3, 3, gfx::BufferUsage::TransferDst,
                                     gfx::BufferUsage::TransferDst};
    fullscreenTriangle = registry->createMesh();
    fullscreenTriangle->create(pool, withTexCoords, 2, buffers);
    fullscreenTrianglePositions = registry->createMesh();
    // Only the first format is passed, so this mesh's vertices are positions alone.
    fullscreenTrianglePositions->create(pool, withTexCoords, 1, buffers);
    // Allocation follows both create calls and precedes the uploads, which write into the pool's
    // buffers.
    pool->allocate();

    // One triangle covers the viewport; its texture coordinates run 0 to 1 across the visible part.
    const float interleaved[] = {-1, -1, 1, 0, 0, 3, -1, 1, 2, 0, -1, 3, 1, 0, 2};
    // The same corners as above without texture coordinates: (-1,-1), (3,-1) and (-1,3), all at
    // z=1.
    const float positions[] = {-1, -1, 1, 3, -1, 1, -1, 3, 1};
    const uint32_t indices[] = {2, 1, 0};
    // Default counts take the whole buffer: size over stride gives 3 vertices, and the stored
    // index count gives 3 indices.
    fullscreenTriangle->uploadVertices(interleaved);
    fullscreenTriangle->uploadIndices(indices);
    fullscreenTrianglePositions->uploadVertices(positions);
    fullscreenTrianglePositions->uploadIndices(indices);
}

void RenderCommon::createSamplers()
{
    gfx::SamplerDesc desc{};
    desc.mipmapMode = gfx::MipmapMode::Nearest;
    desc.maxAnisotropy = 0.0f;
    desc.anisotropyEnable = false;
    desc.compareEnable = false;
    desc.compareOp = gfx::CompareOp::Always;
    desc.borderColor = gfx::BorderColor::OpaqueWhiteFloat;
    // The lambda edits the shared desc, so the three samplers differ only in filter and address
    // mode.
    const auto make = [&](uint32_t filter, uint32_t address)
    {
        desc.minFilter = desc.magFilter = filter;
        desc.addressModeU = desc.addressModeV = desc.addressModeW = address;
        return renderer->getRegistry()->createSampler(desc);
    };
    defaultSampler = make(gfx::Filter::Linear, gfx::AddressMode::ClampToEdge);
    pointClampSampler = make(gfx::Filter::Nearest, gfx::AddressMode::ClampToEdge);
    pointMirrorSampler = make(gfx::Filter::Nearest, gfx::AddressMode::MirroredRepeat);
}

void RenderCommon::createPass(RoutinePass& pass, const RoutinePassDesc& desc, uint32_t inputCount,
                              bool additive)
{
    const BlendState state = additive ? additiveBlendState() : blendOffState();
    createPassEx(pass, desc, inputCount, 1, &state);
}

void RenderCommon::createPassEx(RoutinePass& pass, const RoutinePassDesc& desc, uint32_t inputCount,
                                uint32_t attachmentCount, const BlendState* states)
{
    gfx::GraphicsPassDesc graphDesc{};
    graphDesc.attachmentCount = attachmentCount;
    for (uint32_t i = 0; i < attachmentCount && i < gfx::MaxAttachmentOutputs; ++i)
        graphDesc.formats[i] = desc.formatCount == 1 ? desc.formats[0] : desc.formats[i];
    graphDesc.width = desc.width;
    graphDesc.height = desc.height;
    // Every input is a sampled image read in the fragment stage.
    const std::vector<gfx::InputSlotDesc> inputs(
        inputCount,
        gfx::InputSlotDesc{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read});
    pass.pass = gfx::createGraphicsPass(desc.stage, graphDesc, inputCount, inputs.data(), 0, nullptr);

    pass.state = RoutinePassState::fullscreenDefaults(desc.width, desc.height, attachmentCount, states);
    // Fullscreen passes neither test nor write depth.
    pass.state.depthStencil.depthTestEnable = false;
    pass.state.depthStencil.depthWriteEnable = false;

    // Passes without uniforms get no buffer, and createPassPipeline then binds no uniform.
    if (desc.uniformSize == 0)
        return;
    const uint32_t usage = gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform;
    ts::ResourcePool* target = desc.pool;
    // A caller-given pool is left for the caller to allocate. Otherwise the pass owns a new pool,
    // allocated at once, which destroyPass later frees.
    if (!target)
        target = pass.ownPool = renderer->getRegistry()->createResourcePool();
    pass.uniformBuffer = target->createBuffer(desc.uniformSize, usage)->getBuffer();
    if (pass.ownPool)
        pass.ownPool->allocate();
    pass.uniformSize = static_cast<uint32_t>(desc.uniformSize);
}

void RenderCommon::createPassPipeline(RoutinePass& pass, const char* effectName, ts::Sampler* sampler)
{
    // A missing effect leaves the pipeline null, so recordPass later records an empty list.
    pass.effect = renderer->getRegistry()->findEffect(effectName).get();
    if (!pass.effect)
    {
        Logger::instance().log(LogLevel::Error, 2048, "RenderCommon: no effect \"%s\" in the loaded package",
                               effectName);
        return;
    }
    RoutineImageBinding image;
    image.binding = 0;
    image.images.push_back(RoutineImage{gfx::getAttachmentImage(pass.pass, 1).view, sampler->getSampler()});
    // Binding 1 takes the whole uniform block at dynamic offset 0; a count of 0 drops it when the
    // pass has no buffer.
    const RoutineUniformBinding uniform{1, pass.uniformBuffer, pass.uniformSize, 0,
                                        gfx::DescriptorType::UniformBufferDynamic};
    createPassPipelineEx(pass, &uniform, pass.uniformBuffer ? 1 : 0, &image, 1);
}

void RenderCommon::createPassPipelineEx(RoutinePass& pass, const RoutineUniformBinding* uniforms,
                                        uint32_t uniformCount, const RoutineImageBinding* images,
                                        uint32_t imageBindingCount, uint32_t boundSetCount)
{
    ts::Effect& effect = *pass.effect;
    // Set 0 must match the given bindings, and sets 1 up to boundSetCount (capped at MaxPassSets)
    // must fit too; on refusal nothing is allocated.
    std::string mismatch = setMismatch(effect, 0, uniforms, uniformCount, images, imageBindingCount);
    if (mismatch.empty())
        mismatch = laterSetsMismatch(effect, 1, std::min<uint32_t>(boundSetCount, MaxPassSets));
    if (refuseUnfitEffect(effect, mismatch))
        return;
    pass.description = pass.state.describe();
    pass.descriptorLayoutId = effect.getDescriptorSetLayoutId(0);
    effect.allocateDescriptorSets(0, &pass.descriptorSet, 1);
    writeRoutineBindings(renderer->getRegistry()->getDevice(), pass.descriptorSet, uniforms, uniformCount,
                         images, imageBindingCount);
    // Each uniform binding supplies one dynamic offset, capped at the array's length.
    pass.dynamicOffsetCount = std::min<uint32_t>(uniformCount, std::size(pass.dynamicOffsets));
    for (uint32_t i = 0; i < pass.dynamicOffsetCount; ++i)
        pass.dynamicOffsets[i] = static_cast<uint32_t>(uniforms[i].offset);
    pass.pipelineSetCount = 0;
    // Counts the sets that have bindings; recordPass draws only when it is given at least this
    // many sets, so a count of 2 needs an extraSet.
    for (uint32_t set = 0; set < effect.getDescriptorSetCount(); ++set)
        pass.pipelineSetCount += effect.getBindingCount(set) > 0 ? 1 : 0;
    pass.pipeline = createEffectPipeline(pass.pass, effect, pass.description, gfx::Topology::TriangleList);
}

void RenderCommon::recordPass(RoutinePass& pass, bool withTexCoords, gfx::DescriptorSet* extraSet) const
{
    gfx::CommandList* list = gfx::beginRecording(pass.pass);
    gfx::DescriptorSet* const sets[MaxPassSets] = {pass.descriptorSet, extraSet};
    const uint32_t givenSets = extraSet ? 2 : 1;
    // Without a pipeline, or with too few sets, the list is still begun, ended and executed, only
    // empty.
    if (pass.pipeline && pass.pipelineSetCount <= givenSets)
    {
        const ts::Mesh& mesh = withTexCoords ? *fullscreenTriangle : *fullscreenTrianglePositions;
        gfx::Buffer* const vertexBuffer = mesh.getVertexBuffer()->getBuffer();
        gfx::Buffer* const indexBuffer = mesh.getIndexBuffer()->getBuffer();
        const auto indexCount = static_cast<uint32_t>(mesh.getIndexCount());
        const uint32_t zero = 0;
        // One draw of the mesh's 3 indices, with set 0 the pass's own and set 1 the extra set when
        // given.
        gfx::recordDraws(pass.pipeline, list, 1, &indexCount, &vertexBuffer, &indexBuffer, sets,
                         pass.dynamicOffsets, &zero, &zero);
    }
    gfx::endRecording(pass.pass, list);
    gfx::executeRecording(pass.pass, list);
}

void RenderCommon::destroyPass(RoutinePass& pass)
{
    ts::ResourceRegistry* registry = renderer->getRegistry();
    // Only a pool the pass created is destroyed; a buffer in a caller's pool stays with that pool.
    if (pass.uniformBuffer && pass.ownPool)
    {
        pass.ownPool->release();
        registry->destroyResourcePool(pass.ownPool);
        pass.ownPool = nullptr;
        pass.uniformBuffer = nullptr;
        pass.uniformSize = 0;
    }
    if (pass.descriptorSet)
    {
        // Freed through the allocator under the layout id stored when the set was allocated.
        registry->getAllocator().freeSets(pass.descriptorLayoutId, &pass.descriptorSet, 1);
        pass.descriptorSet = nullptr;
    }
    if (pass.pipeline)
    {
        gfx::destroyGraphicsPipeline(pass.pass, pass.pipeline);
        pass.pipeline = nullptr;
    }
    pass.pass = nullptr;
}

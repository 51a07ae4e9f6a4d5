#pragma once

// What every full-screen routine shares, owned by the Renderer: the full-screen triangle (with and
// without texture coordinates), three samplers, and the operations that make, pipeline, record and
// destroy a routine's pass. A full-screen effect binds the first input image at set 0 binding 0, the
// pass's dynamic uniform block at binding 1 and further images from binding 2; the pass's input
// slot i (i >= 1) is its i-th input, slot 0 its colour output.

#include "Mesh.h"
#include "Resource.h"
#include "RoutinePass.h"
#include "Sampler.h"

#include <cstdint>

class Renderer;

class RenderCommon
{
  public:
    // The sets recordPass binds: the pass's set 0 and the extra set.
    static constexpr uint32_t MaxPassSets = 2;

    explicit RenderCommon(Renderer* renderer);
    ~RenderCommon();
    RenderCommon(const RenderCommon&) = delete;
    RenderCommon& operator=(const RenderCommon&) = delete;

    // Frees the meshes' pool; at the renderer's shutdown.
    void release();

    // Linear, clamped to the edge.
    ts::Sampler* getDefaultSampler() const { return defaultSampler.get(); }
    // Nearest, clamped to the edge.
    ts::Sampler* getPointClampSampler() const { return pointClampSampler.get(); }
    // Nearest, mirrored repeat.
    ts::Sampler* getPointMirrorSampler() const { return pointMirrorSampler.get(); }
    ts::Mesh* getFullscreenTriangle() const { return fullscreenTriangle.get(); }
    ts::Mesh* getFullscreenTrianglePositions() const { return fullscreenTrianglePositions.get(); }

    // In a routine's init: one colour attachment, overwritten or (additive) added to.
    void createPass(RoutinePass& pass, const RoutinePassDesc& desc, uint32_t inputCount, bool additive);
    // inputCount sampled-image inputs for the fragment stage; the uniform buffer when the desc has a size.
    void createPassEx(RoutinePass& pass, const RoutinePassDesc& desc, uint32_t inputCount,
                      uint32_t attachmentCount, const BlendState* states);
    // In createPipelines: the effect of that name with the image feeding input slot 1 at binding 0
    // and the pass's uniform buffer at binding 1. A name the registry does not know leaves the pass
    // without a pipeline (after an Error line); it then records nothing.
    void createPassPipeline(RoutinePass& pass, const char* effectName, ts::Sampler* sampler);
    // pass.effect must be set: set 0 written with these bindings, the pipeline made. boundSetCount is 2
    // when execute gives recordPass an extra set (as set 1). An effect whose sets do not take that is
    // refused with an Error line: the pass gets no pipeline and records nothing.
    void createPassPipelineEx(RoutinePass& pass, const RoutineUniformBinding* uniforms, uint32_t uniformCount,
                              const RoutineImageBinding* images, uint32_t imageBindingCount,
                              uint32_t boundSetCount = 1);
    // In execute: one full-screen draw with the pass's set 0 (then extraSet when given); nothing drawn
    // when the pipeline takes a set that is not given.
    void recordPass(RoutinePass& pass, bool withTexCoords, gfx::DescriptorSet* extraSet) const;
    // In release. A uniform buffer in a shared pool is left to that pool's owner.
    void destroyPass(RoutinePass& pass);

  private:
    void createFullscreenMeshes();
    void createSamplers();

    Renderer* renderer;
    ts::ResourceRef<ts::Mesh> fullscreenTriangle;
    ts::ResourceRef<ts::Mesh> fullscreenTrianglePositions;
    ts::ResourcePool* pool = nullptr;
    ts::ResourceRef<ts::Sampler> defaultSampler;
    ts::ResourceRef<ts::Sampler> pointClampSampler;
    ts::ResourceRef<ts::Sampler> pointMirrorSampler;
};

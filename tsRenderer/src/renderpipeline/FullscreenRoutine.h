#pragma once

// Base of the routines made of full-screen passes (RenderCommon): it keeps the init context's
// stage and renderer and does what those routines do over and over: write a pass's per-frame
// block, name the image feeding a pass's input, view a texture of the package by name, and answer
// Color connections with one pass's input slot and output.

#include "RenderCommon.h"
#include "renderpipeline/RenderRoutine.h"

#include <cstdint>
#include <cstring>

class FullscreenRoutine : public RenderRoutine
{
  protected:
    void keepContext(const RoutineInitContext& context);
    RenderCommon& common() const;
    // The pass description at this size in the context's stage and pool.
    RoutinePassDesc passDesc(const RoutineInitContext& context, const uint32_t* format, uint32_t width,
                             uint32_t height, uint64_t uniformSize) const;

    // Into this frame's slice of the pass's uniform buffer.
    template <class Block> void writeUniforms(const RoutinePass& pass, const Block& block) const
    {
        std::memcpy(gfx::getFrameData(device(), pass.uniformBuffer), &block, sizeof(Block));
    }
    static gfx::ImageView* inputImageView(const RoutinePass& pass, uint32_t slot);
    // A new view of the texture of that name; null after an Error line when the package has none.
    gfx::ImageView* textureImageView(const char* name) const;
    // The effect of that name into the pass, for createPassPipelineEx; false after an Error line when
    // the package has none (the pass then gets no pipeline and records nothing).
    bool findPassEffect(RoutinePass& pass, const char* name) const;

    // Color: the attachment into the pass's input slot; other semantics are refused.
    bool takeColorInput(const RoutineConnection& connection, gfx::Attachment* attachment, RoutinePass& pass,
                        uint32_t slot);
    // Color: the pass's output; other semantics are refused.
    gfx::Attachment* giveColorOutput(const RoutineConnection& connection, const RoutinePass& pass);

    gfx::Stage* stage = nullptr;
    Renderer* renderer = nullptr;

  private:
    gfx::Device* device() const;
};

/*
 * Blends a mask texture over the incoming colour in a single fullscreen pass whose small dynamic
 * uniform buffer carries the intensity. Pipelines exist only when both the mask texture and the
 * pass effect are found. A value given to setIntensity reaches the shader at the next update.
 */
#include "renderpipeline/VignetteRoutine.h"

VignetteRoutine::VignetteRoutine(uint32_t format) : format(format) {}

void VignetteRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    // mask colour x (1 - mask alpha) + image x mask alpha; the image's alpha stays.
    const BlendState overImage{true, 7, 6, 0, 0, 1, 0, 15};
    common().createPassEx(pass,
                          passDesc(context, &format, context.width, context.height, sizeof(VignetteUniforms)),
                          0, 1, &overImage);
}

void VignetteRoutine::createPipelines(SharedDataMap&)
{
    gfx::ImageView* mask = textureImageView("vignette");
    if (!mask || !findPassEffect(pass, "vignette"))
        return; // the pass then records nothing
    // The mask is sampled at binding 0 with the default sampler; binding 1 is the dynamic uniform
    // buffer sized for VignetteUniforms.
    const RoutineImageBinding image{0, 0, {{mask, common().getDefaultSampler()->getSampler()}}};
    const RoutineUniformBinding uniforms{1, pass.uniformBuffer, pass.uniformSize, 0,
                                         gfx::DescriptorType::UniformBufferDynamic};
    common().createPassPipelineEx(pass, &uniforms, 1, &image, 1);
}

void VignetteRoutine::release()
{
    common().destroyPass(pass);
}

bool VignetteRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    return takeColorInput(connection, attachment, pass, 0);
}

gfx::Attachment* VignetteRoutine::getOutputConnection(const RoutineConnection& connection)
{
    return giveColorOutput(connection, pass);
}

void VignetteRoutine::update(const ViewList&)
{
    // The uniforms are rewritten every frame, so a changed intensity needs no other call to take
    // effect.
    writeUniforms(pass, VignetteUniforms{intensity});
}

void VignetteRoutine::execute()
{
    common().recordPass(pass, true, nullptr);
}

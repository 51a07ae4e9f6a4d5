/*
 * Remaps the input colour through the "colorGradient" texture in one fullscreen pass. init makes
 * the pass at the render size, createPipelines binds the input image and the gradient, and execute
 * records the pass each frame. Connections go through the pass: the colour input lands in its slot
 * 1 and its colour is given as output.
 */
#include "renderpipeline/ColorGradingRoutine.h"

ColorGradingRoutine::ColorGradingRoutine(uint32_t format, bool srgbConversion)
    : format(format), srgbConversion(srgbConversion)
{
}

void ColorGradingRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    common().createPass(pass, passDesc(context, &format, context.width, context.height, 0), 1, false);
}

void ColorGradingRoutine::createPipelines(SharedDataMap&)
{
    // The variant is picked each time the pipelines are created, from the flag fixed at
    // construction.
    const char* effect = srgbConversion ? "colorGradingWithSRGBConversion" : "colorGrading";
    gfx::ImageView* gradient = textureImageView("colorGradient");
    if (!gradient || !findPassEffect(pass, effect))
        return; // the pass then records nothing
    gfx::Sampler* sampler = common().getDefaultSampler()->getSampler();
    // Binding 0 reads the colour taken into slot 1 by setInputConnection, and binding 1 reads the
    // gradient; both use the default sampler.
    const RoutineImageBinding images[2] = {{0, 0, {{inputImageView(pass, 1), sampler}}},
                                           {1, 0, {{gradient, sampler}}}};
    common().createPassPipelineEx(pass, nullptr, 0, images, 2);
}

void ColorGradingRoutine::release()
{
    common().destroyPass(pass);
}

bool ColorGradingRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    return takeColorInput(connection, attachment, pass, 1);
}

gfx::Attachment* ColorGradingRoutine::getOutputConnection(const RoutineConnection& connection)
{
    return giveColorOutput(connection, pass);
}

void ColorGradingRoutine::execute()
{
    common().recordPass(pass, true, nullptr);
}

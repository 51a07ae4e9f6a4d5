/*
 * Wraps one full-screen pass that reads the colour image at input 1 and writes a full-size output,
 * with its three channel offsets written into the pass's block at every update.
 */
#include "renderpipeline/ChromaticAberrationRoutine.h"

ChromaticAberrationRoutine::ChromaticAberrationRoutine(uint32_t format) : format(format) {}

// Only stored; the shader sees them from the next update on.
void ChromaticAberrationRoutine::setChannelOffsets(float red, float green, float blue)
{
    channelOffsets[0] = red;
    channelOffsets[1] = green;
    channelOffsets[2] = blue;
}

void ChromaticAberrationRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    // Full size, one colour format, and a block sized to the three offsets.
    common().createPass(
        pass, passDesc(context, &format, context.width, context.height, sizeof(ChromaticAberrationUniforms)),
        1, false);
}

void ChromaticAberrationRoutine::createPipelines(SharedDataMap&)
{
    common().createPassPipeline(pass, "chromaticAberration", common().getDefaultSampler());
}

void ChromaticAberrationRoutine::release()
{
    common().destroyPass(pass);
}

bool ChromaticAberrationRoutine::setInputConnection(const RoutineConnection& connection,
                                                    gfx::Attachment* attachment)
{
    return takeColorInput(connection, attachment, pass, 1);
}

gfx::Attachment* ChromaticAberrationRoutine::getOutputConnection(const RoutineConnection& connection)
{
    return giveColorOutput(connection, pass);
}

void ChromaticAberrationRoutine::update(const ViewList&)
{
    // Rewritten every frame, so new offsets need no rebuilt pass or pipeline.
    writeUniforms(pass,
                  ChromaticAberrationUniforms{{channelOffsets[0], channelOffsets[1], channelOffsets[2]}});
}

void ChromaticAberrationRoutine::execute()
{
    common().recordPass(pass, true, nullptr);
}

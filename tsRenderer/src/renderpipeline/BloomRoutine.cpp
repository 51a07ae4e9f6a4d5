/*
 * Builds the bloom as a chain of full-screen passes, feeding each pass's output 0 into the next
 * pass's input 1: cut-off, optional downsample, vertical blur, horizontal blur, then an additive
 * pass onto the incoming image. init creates and links the passes, createPipelines gives each pass
 * its effect, update writes every pass's block each frame, and execute records them in chain
 * order. That order must match the links, since each pass reads the one before it.
 */
#include "renderpipeline/BloomRoutine.h"

#include "renderpipeline/PostProcessPassSizes.h"

#include <cmath>

BloomRoutine::BloomRoutine(bool downsample, uint32_t format) : downsample(downsample), format(format) {}

void BloomRoutine::setLuminanceGate(const float gate[2])
{
    luminanceGate[0] = gate[0];
    luminanceGate[1] = gate[1];
    // A gate that does not open upwards is rebuilt below its first value: (2, 1) becomes (1.999,
    // 2).
    if (luminanceGate[0] >= luminanceGate[1])
    {
        const float low = luminanceGate[0];
        luminanceGate[1] = low;
        luminanceGate[0] = static_cast<float>(low - 0.001);
        // Far from zero 0.001 is lost in rounding; the gate must still open upwards, or the cut-off's
        // fade would divide by zero.
        if (luminanceGate[0] >= low)
            luminanceGate[0] = std::nextafter(low, -INFINITY);
    }
}

void BloomRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    const PassSize cutoff = bloomCutoffSize(context.width, context.height);
    const PassSize blur = bloomBlurSize(context.width, context.height, downsample);
    // Kept as floats for the blur blocks that update writes.
    blurSize[0] = static_cast<float>(blur.width);
    blurSize[1] = static_cast<float>(blur.height);

    // Additive is true only for the final pass, which blends onto its target instead of replacing
    // it.
    const auto make = [&](RoutinePass& pass, PassSize size, uint64_t uniformSize, bool additive) {
        common().createPass(pass, passDesc(context, &format, size.width, size.height, uniformSize), 1,
                            additive);
    };
    const auto feed = [](RoutinePass& to, const RoutinePass& from)
    { gfx::setInputAttachment(to.pass, 1, gfx::getOutputAttachment(from.pass, 0)); };

    make(cutoffPass, cutoff, sizeof(BloomCutoffUniforms), false);
    if (downsample)
    {
        make(downsamplePass, blur, sizeof(BloomBlurUniforms), false);
        feed(downsamplePass, cutoffPass);
    }
    make(verticalBlurPass, blur, sizeof(BloomBlurUniforms), false);
    // The vertical blur reads the downsample's output when there is one, else the cut-off's
    // directly.
    feed(verticalBlurPass, downsample ? downsamplePass : cutoffPass);
    make(horizontalBlurPass, blur, sizeof(BloomBlurUniforms), false);
    feed(horizontalBlurPass, verticalBlurPass);
    // The add pass works at full size so it can write onto the image it was given.
    make(addPass, {context.width, context.height}, sizeof(BloomAddUniforms), true);
    feed(addPass, horizontalBlurPass);
}

void BloomRoutine::createPipelines(SharedDataMap&)
{
    ts::Sampler* sampler = common().getDefaultSampler();
    common().createPassPipeline(cutoffPass, "luminanceCutoff", sampler);
    if (downsample)
        common().createPassPipeline(downsamplePass, "downsample2x2Block", sampler);
    common().createPassPipeline(verticalBlurPass, "gaussianBlurVertical", sampler);
    common().createPassPipeline(horizontalBlurPass, "gaussianBlurHorizontal", sampler);
    common().createPassPipeline(addPass, "textureToTextureWithMultiplier", sampler);
}

void BloomRoutine::release()
{
    // Passes never created are skipped, such as the downsample pass without downsampling, or every
    // pass when release comes before init.
    for (RoutinePass* pass : {&cutoffPass, &downsamplePass, &verticalBlurPass, &horizontalBlurPass, &addPass})
        if (pass->pass)
            common().destroyPass(*pass);
}

bool BloomRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    // The bloom is added onto the image in place.
    return takeColorInput(connection, attachment, cutoffPass, 1) &&
           takeColorInput(connection, attachment, addPass, 0);
}

gfx::Attachment* BloomRoutine::getOutputConnection(const RoutineConnection& connection)
{
    return giveColorOutput(connection, addPass);
}

void BloomRoutine::update(const ViewList&)
{
    writeUniforms(cutoffPass, BloomCutoffUniforms{luminanceGate[0], luminanceGate[1]});
    // A 320 x 180 blur gives inverses of 0.003125 and about 0.0055556.
    const BloomBlurUniforms blur{blurSize[0], blurSize[1], 1.0f / blurSize[0], 1.0f / blurSize[1]};
    if (downsample)
        writeUniforms(downsamplePass, blur);
    writeUniforms(verticalBlurPass, blur);
    writeUniforms(horizontalBlurPass, blur);
    // Written every frame, so a changed blend ratio or gate takes effect at the next update.
    writeUniforms(addPass, BloomAddUniforms{blendRatio});
}

void BloomRoutine::execute()
{
    common().recordPass(cutoffPass, true, nullptr);
    if (downsample)
        common().recordPass(downsamplePass, true, nullptr);
    common().recordPass(verticalBlurPass, true, nullptr);
    common().recordPass(horizontalBlurPass, true, nullptr);
    common().recordPass(addPass, true, nullptr);
}

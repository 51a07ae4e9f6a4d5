/*
 * Tone-maps the scene colour, either with one pass or, in adaptive mode, after a chain of
 * luminance passes. In that chain, level 0 reads the scene colour and each later level reads the
 * previous level's output. The last level's output feeds input 2 of the main pass. init builds and
 * wires the passes, createPipelines gives each an effect, update writes the curve block and each
 * level's size block, and execute records the levels in chain order and then the main pass. The
 * Color connection feeds both the main pass and luminance level 0.
 */
#include "renderpipeline/TonemapRoutine.h"

#include "app/Logger.h"
#include "renderpipeline/PostProcessPassSizes.h"

namespace
{

constexpr uint32_t kLuminanceFormat = 38; // R16Float

// This routine's refusals name the place in its source, as they always have.
void logUnhandled(int line)
{
    Logger::instance().log(LogLevel::FatalError, 2048,
                           "Case not handled in tsRenderer/src/renderpipeline/TonemapRoutine:%d", line);
}

} // namespace

TonemapRoutine::TonemapRoutine(uint32_t format, bool adaptive, LuminanceSize maxLuminanceSize)
    : format(format), maxLuminanceSize(maxLuminanceSize), adaptive(adaptive)
{
}

void TonemapRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    // The main pass's description is the same in both modes; its block is the 48-byte
    // TonemapUniforms.
    const RoutinePassDesc desc =
        passDesc(context, &format, context.width, context.height, sizeof(TonemapUniforms));
    if (!adaptive)
    {
        // In non-adaptive mode luminancePasses stays empty, so update and execute touch only the
        // main pass.
        common().createPass(pass, desc, 1, false);
        return;
    }

    // Kept for update, where level 0's block carries the full render size.
    sourceWidth = context.width;
    sourceHeight = context.height;
    const std::vector<PassSize> sizes =
        luminanceLevelSizes(context.width, context.height, maxLuminanceSize.width, maxLuminanceSize.height);
    luminancePasses.resize(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // Level 0 gets the 16-byte source block; later levels get the 20-byte block that adds
        // isLast.
        const uint64_t uniformSize =
            i == 0 ? sizeof(LuminanceSourceUniforms) : sizeof(LuminanceLevelUniforms);
        common().createPass(
            luminancePasses[i],
            passDesc(context, &kLuminanceFormat, sizes[i].width, sizes[i].height, uniformSize), 1, false);
        // Level 0's input 1 is set later, in setInputConnection, from the incoming colour.
        if (i > 0)
            gfx::setInputAttachment(luminancePasses[i].pass, 1,
                                    gfx::getOutputAttachment(luminancePasses[i - 1].pass, 0));
    }
    common().createPass(pass, desc, 2, false);
    // This step relies on luminanceLevelSizes giving at least one level.
    gfx::setInputAttachment(pass.pass, 2, gfx::getOutputAttachment(luminancePasses.back().pass, 0));
}

void TonemapRoutine::createPipelines(SharedDataMap&)
{
    // One default sampler serves every pass.
    ts::Sampler* sampler = common().getDefaultSampler();
    if (!adaptive)
    {
        common().createPassPipeline(pass, "tonemap", sampler);
        return;
    }
    common().createPassPipeline(luminancePasses[0], "calculateLogAvgLuminance2x2", sampler);
    for (size_t i = 1; i < luminancePasses.size(); ++i)
        common().createPassPipeline(luminancePasses[i], "downsampleLuminance2x2", sampler);
    // Without that effect the main pass gets no pipeline, while the luminance pipelines above stay
    // created.
    if (!findPassEffect(pass, "tonemapWithAverageLuminance"))
        return;
    // The block is at binding 1, the scene colour (input 1) at binding 0 and the average luminance
    // (input 2) at binding 2.
    const RoutineUniformBinding uniforms{1, pass.uniformBuffer, pass.uniformSize, 0,
                                         gfx::DescriptorType::UniformBufferDynamic};
    const RoutineImageBinding images[2] = {{0, 0, {{inputImageView(pass, 1), sampler->getSampler()}}},
                                           {2, 0, {{inputImageView(pass, 2), sampler->getSampler()}}}};
    common().createPassPipelineEx(pass, &uniforms, 1, images, 2);
}

void TonemapRoutine::release()
{
    common().destroyPass(pass);
    for (RoutinePass& level : luminancePasses)
        common().destroyPass(level);
    luminancePasses.clear();
}

bool TonemapRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandled(176);
        return false;
    }
    gfx::setInputAttachment(pass.pass, 1, attachment);
    // The same colour is the source of luminance level 0.
    if (adaptive)
        gfx::setInputAttachment(luminancePasses[0].pass, 1, attachment);
    return true;
}

gfx::Attachment* TonemapRoutine::getOutputConnection(const RoutineConnection& connection)
{
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandled(194);
        return nullptr;
    }
    return gfx::getOutputAttachment(pass.pass, 0);
}

void TonemapRoutine::update(const ViewList&)
{
    // The public curve fields are copied every frame, so edits take effect on the next update; the
    // padding is zeroed.
    writeUniforms(pass, TonemapUniforms{luminanceKey,
                                        whiteScale,
                                        shoulderStrength,
                                        linearStrength,
                                        linearAngle,
                                        toeStrength,
                                        toeNumerator,
                                        toeDenominator,
                                        autoExposureRatio,
                                        {0, 0, 0}});
    if (!adaptive)
        return;
    const float width = static_cast<float>(sourceWidth), height = static_cast<float>(sourceHeight);
    // For example, a 1920x1080 render gives {1920, 1080, 1/1920, 1/1080}.
    writeUniforms(luminancePasses[0], LuminanceSourceUniforms{width, height, 1.0f / width, 1.0f / height});
    for (size_t i = 1; i < luminancePasses.size(); ++i)
    {
        // Each further level is given the size of the level it reads, which is the previous one's
        // viewport.
        const gfx::Viewport& previous = luminancePasses[i - 1].state.viewport;
        writeUniforms(luminancePasses[i],
                      LuminanceLevelUniforms{previous.width, previous.height, 1.0f / previous.width,
                                             1.0f / previous.height,
                                             i + 1 == luminancePasses.size() ? 1u : 0u});
    }
}

void TonemapRoutine::execute()
{
    // Levels are recorded before the main pass, in chain order, so the average is written before
    // it is read.
    for (RoutinePass& level : luminancePasses)
        common().recordPass(level, true, nullptr);
    common().recordPass(pass, true, nullptr);
}

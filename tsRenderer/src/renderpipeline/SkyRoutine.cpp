/*
 * Draws the sky into the depth and colour targets it receives, as one full-screen pass. init
 * builds a two-attachment pass (depth at 0, colour at 1) with its uniform buffer; createPipelines
 * then needs that buffer and looks up "sky_material". Each frame update writes the block and
 * execute records the pass. Execute does nothing when createPipelines found no usable material.
 * Connections map Depth to attachment 0 and Color to 1 both ways, so the sky is drawn into the
 * same targets that come in.
 */
#include "renderpipeline/SkyRoutine.h"

#include "Material.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"
#include "scene/FrameConstants.h"

void SkyRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    const gfx::GraphicsPassDesc desc{2, {gfx::PixelFormat::Depth, colorFormat}, context.width, context.height};
    pass.pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
    // Source factor One and destination Zero for colour and alpha: the sky replaces the pixel
    // instead of blending, so only the depth test decides which pixels it covers.
    const BlendState replace{true,
                             gfx::BlendFactor::One,
                             gfx::BlendFactor::Zero,
                             gfx::BlendOp::Add,
                             gfx::BlendFactor::One,
                             gfx::BlendFactor::Zero,
                             gfx::BlendOp::Add,
                             gfx::ColorWrite::All};
    pass.state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &replace);
    // The scene's depth is left as the opaque pass wrote it, and later routines receive it
    // unchanged through the Depth output.
    pass.state.depthStencil.depthWriteEnable = false;
    pass.uniformBuffer =
        context.pool->createBuffer(UniformSize, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform)->getBuffer();
    pass.uniformSize = UniformSize;
}

void SkyRoutine::createPipelines(SharedDataMap&)
{
    material = renderer->getRegistry()->findMaterial("sky_material").get();
    // A missing material and a material without an effect are treated alike. The pointer is reset
    // to null so that execute and release see the same state in both cases.
    if (!material || !material->getEffect())
    {
        // Without its material the sky is left out; the frame keeps whatever the opaque pass drew.
        Logger::instance().log(LogLevel::Error, 2048, "SkyRoutine: the scene package has no material \"sky_material\"");
        material = nullptr;
        return;
    }
    pass.effect = material->getEffect();
    const RoutineUniformBinding uniform{0, pass.uniformBuffer, UniformSize, 0,
                                        gfx::DescriptorType::UniformBufferDynamic};
    // The material's own set, when it has one, is bound as set 1 (execute).
    common().createPassPipelineEx(pass, &uniform, 1, nullptr, 0, material->getDescriptorSet(1) ? 2 : 1);
}

void SkyRoutine::release()
{
    common().destroyPass(pass);
    material = nullptr;
}

bool SkyRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    if (connection.semantic != ConnectionSemantic::Depth && connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return false;
    }
    // Depth goes to attachment 0 and Color to 1, matching the format order given in init.
    gfx::setInputAttachment(pass.pass, connection.semantic == ConnectionSemantic::Depth ? 0 : 1, attachment);
    return true;
}

gfx::Attachment* SkyRoutine::getOutputConnection(const RoutineConnection& connection)
{
    if (connection.semantic != ConnectionSemantic::Depth && connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return nullptr;
    }
    return gfx::getOutputAttachment(pass.pass, connection.semantic == ConnectionSemantic::Depth ? 0 : 1);
}

void SkyRoutine::update(const ViewList& views)
{
    // Only the first view is used.
    const FrameConstants& frame = *views.views[0];
    Mat4 rotation = frame.view;
    // Clearing the translation entries keeps only the camera's rotation, so the rebuilt direction
    // does not depend on where the camera stands.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    const Mat4 inverse = math::inverse(math::multiply(frame.clipProjection, rotation));
    writeUniforms(pass, inverse);
}

void SkyRoutine::execute()
{
    // Set only when createPipelines found the material with an effect.
    if (!material)
        return;
    common().recordPass(pass, false, material->getDescriptorSet(1));
}

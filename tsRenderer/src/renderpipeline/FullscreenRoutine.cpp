/*
 * Implements the helpers of the full-screen routine base. keepContext stores the stage and the
 * renderer, and common, device, textureImageView and findPassEffect all reach through that
 * renderer, so keepContext must run first. Lookups by name go to the renderer's registry; a miss
 * logs an Error naming the routine and the missing name, then returns null or false. The Color
 * helpers map a connection onto one pass's input slot or its output 0 and refuse any other
 * semantic with a log line.
 */
#include "renderpipeline/FullscreenRoutine.h"

#include "Effect.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Texture.h"
#include "app/Logger.h"

void FullscreenRoutine::keepContext(const RoutineInitContext& context)
{
    stage = context.stage;
    renderer = context.renderer;
}

RenderCommon& FullscreenRoutine::common() const
{
    return *renderer->getRenderCommon();
}

RoutinePassDesc FullscreenRoutine::passDesc(const RoutineInitContext& context, const uint32_t* format,
                                            uint32_t width, uint32_t height, uint64_t uniformSize) const
{
    // Always one format per pass, in the context's stage and pool.
    return RoutinePassDesc{context.stage, format, 1, width, height, context.pool, uniformSize};
}

gfx::Device* FullscreenRoutine::device() const
{
    return renderer->getRegistry()->getDevice();
}

gfx::ImageView* FullscreenRoutine::inputImageView(const RoutinePass& pass, uint32_t slot)
{
    // Static: reads whatever attachment image the pass currently holds at that slot.
    return gfx::getAttachmentImage(pass.pass, slot).view;
}

gfx::ImageView* FullscreenRoutine::textureImageView(const char* name) const
{
    ts::ResourceRef<ts::Texture> texture = renderer->getRegistry()->findTexture(name);
    if (!texture)
    {
        Logger::instance().log(LogLevel::Error, 2048, "%s: the scene package has no texture \"%s\"",
                               getName(), name);
        return nullptr;
    }
    // Every call creates another view of the texture.
    return texture->createImageView()->getView();
}

bool FullscreenRoutine::findPassEffect(RoutinePass& pass, const char* name) const
{
    pass.effect = renderer->getRegistry()->findEffect(name).get();
    if (!pass.effect)
        Logger::instance().log(LogLevel::Error, 2048, "%s: the scene package has no effect \"%s\"", getName(),
                               name);
    return pass.effect != nullptr;
}

bool FullscreenRoutine::takeColorInput(const RoutineConnection& connection, gfx::Attachment* attachment,
                                       RoutinePass& pass, uint32_t slot)
{
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return false;
    }
    // The slot is passed through unchecked.
    gfx::setInputAttachment(pass.pass, slot, attachment);
    return true;
}

gfx::Attachment* FullscreenRoutine::giveColorOutput(const RoutineConnection& connection,
                                                    const RoutinePass& pass)
{
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return nullptr;
    }
    // Always output 0, the pass's only colour output.
    return gfx::getOutputAttachment(pass.pass, 0);
}

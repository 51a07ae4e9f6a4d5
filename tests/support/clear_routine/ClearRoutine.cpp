#include "support/clear_routine/ClearRoutine.h"

#include "gfx/Gfx.h"

namespace
{
// Linear colour of the empty frame.
constexpr float kBackground[4] = {0.10f, 0.12f, 0.16f, 1.0f};
} // namespace

void ClearRoutine::init(const RoutineInitContext& context)
{
    gfx::GraphicsPassDesc desc{};
    desc.attachmentCount = 1;
    desc.formats[0] = gfx::PixelFormat::R8G8B8A8Unorm;
    desc.width = context.width;
    desc.height = context.height;
    pass = gfx::createGraphicsPass(context.stage, desc, 0, nullptr, 0, nullptr);
    // An output fed by a constant is a new image cleared to that value when the pass begins.
    gfx::setInputAttachment(pass, 0,
                            gfx::createConstantColor(context.graph, kBackground[0], kBackground[1],
                                                     kBackground[2], kBackground[3]));
    recordedFrames = 0;
}

void ClearRoutine::release()
{
    // The graph owns the pass.
    pass = nullptr;
}

bool ClearRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment*)
{
    logUnhandledConnection(connection);
    return false;
}

gfx::Attachment* ClearRoutine::getOutputConnection(const RoutineConnection& connection)
{
    if (connection.semantic == ConnectionSemantic::Color && connection.index == 0)
        return gfx::getOutputAttachment(pass, 0);
    logUnhandledConnection(connection);
    return nullptr;
}

void ClearRoutine::execute()
{
    // An empty recording keeps the pass's work (its clear) in the frame.
    gfx::CommandList* list = gfx::beginRecording(pass);
    gfx::endRecording(pass, list);
    gfx::executeRecording(pass, list);
    ++recordedFrames;
}

/*
 * Creates and tears down a device and its queue together, and drives each frame: the device's
 * begin step, then the queue's submission followed by the device's end step.
 */
#include "opengl/GLGraphicsContext.h"

#include "opengl/GLDevice.h"
#include "opengl/GLQueue.h"

GLGraphicsContext* GLGraphicsContext::create()
{
    auto* context = new GLGraphicsContext();
    context->device = new GLDevice();
    context->queue = new GLQueue(context->device);
    return context;
}

void GLGraphicsContext::destroy(GLGraphicsContext* context)
{
    if (!context)
        return;
    // The queue goes before the device it was built with.
    delete context->queue;
    delete context->device;
    delete context;
}

void GLGraphicsContext::beginFrame()
{
    device->beginFrame();
}

void GLGraphicsContext::endFrame()
{
    queue->submitFrame();
    device->endFrame();
}

#pragma once

class GLDevice;
class GLQueue;

// The OpenGL runner's graphics context: its gfx::Device and gfx::Queue.
class GLGraphicsContext
{
  public:
    // After the window's context is current and the GL functions are loaded.
    static GLGraphicsContext* create();
    // After gfx::waitIdle: deletes the device's GL objects, the queue and the context.
    static void destroy(GLGraphicsContext* context);

    // The read-back slot of the frame.
    void beginFrame();
    // The queue's frame (callbacks, staged writes, replay, hooks), then the read-back ring's step.
    void endFrame();

    GLDevice* device = nullptr;
    GLQueue* queue = nullptr;
};

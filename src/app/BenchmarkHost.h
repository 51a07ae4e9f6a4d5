#pragma once

#include <cstdint>

class WindowApplication;

// What the benchmark controller drives each frame: the scene's timeline, the scenario, the
// presenter and the scene's behaviours (the depth-of-field focus). The engine implements it over
// its TimelinePlayer, Scenario, Presenter and DofAutoFocus.
class BenchmarkHost
{
  public:
    virtual ~BenchmarkHost() = default;

    // Timeline
    virtual uint64_t getFrameCount() = 0;
    virtual uint64_t getFrame() = 0;
    virtual uint64_t getLoopCounter() = 0;
    virtual double getFramesPerSecond() = 0;
    virtual void seek(uint64_t frame) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

    // Scenario: enables the root node; advances the scene (and the timeline unless paused).
    virtual void enableRoot() = 0;
    virtual void update(float time, float step) = 0;

    // Presenter
    virtual void configurePresenter(bool tiled, uint32_t tileCount) = 0;

    // Scene behaviours: set up once when the run starts, then updated every frame.
    virtual void startBehaviours() = 0;
    virtual void updateBehaviours() = 0;

    // Timeline steps of the debug keys: one frame forward (an update by step) or back.
    virtual bool isPaused() { return false; }
    virtual void stepForward(float) {}
    virtual void stepBack(float) {}

    // Debug tools of an interactive run with "DebugLevel" 1: the overlay with its panels and the free
    // camera, made on the window; then stepped once a frame after the timeline.
    virtual void startDebugTools(WindowApplication*) {}
    virtual void updateDebugTools(float) {}
    // F10 and Space.
    virtual void toggleOverlay() {}
    virtual void toggleFreeCamera() {}
};

#pragma once

#include "app/BenchmarkHost.h"

#include <cstdint>
#include <string>
#include <vector>

// A timeline of frameCount frames that shows the next frame at every update with a step, wraps to
// frame 0 counting loops, and records what the controller asked of it.
class FakeBenchmarkHost : public BenchmarkHost
{
  public:
    explicit FakeBenchmarkHost(uint64_t frames) : frameCount(frames) {}

    uint64_t getFrameCount() override { return frameCount; }
    uint64_t getFrame() override { return frame; }
    uint64_t getLoopCounter() override { return loopCounter; }
    double getFramesPerSecond() override { return 60.0; }
    void seek(uint64_t target) override
    {
        calls.push_back("seek " + std::to_string(target));
        // Seeking past the end wraps at once, as the timeline does.
        loopCounter += target / frameCount;
        frame = target % frameCount;
    }
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    void enableRoot() override { calls.push_back("enableRoot"); }
    void update(float time, float step) override
    {
        updates.push_back({time, step, behaviourUpdates});
        if (paused || step == 0.0f)
            return;
        if (++frame == frameCount)
        {
            frame = 0;
            ++loopCounter;
        }
    }
    void configurePresenter(bool tiled, uint32_t tileCount) override
    {
        calls.push_back(std::string("configure ") + (tiled ? "tiled " : "whole ") +
                        std::to_string(tileCount));
    }
    void startBehaviours() override { calls.push_back("startBehaviours"); }
    void updateBehaviours() override { ++behaviourUpdates; }
    bool isPaused() override { return paused; }
    void stepForward(float step) override { calls.push_back("stepForward " + std::to_string(step)); }
    void stepBack(float step) override { calls.push_back("stepBack " + std::to_string(step)); }
    void startDebugTools(WindowApplication*) override { calls.push_back("startDebugTools"); }
    void updateDebugTools(float frameTime) override { debugToolFrames.push_back(frameTime); }
    void toggleOverlay() override { calls.push_back("toggleOverlay"); }
    void toggleFreeCamera() override { calls.push_back("toggleFreeCamera"); }

    struct Update
    {
        float time, step;
        int behaviourUpdatesBefore; // how often the behaviours had been updated when the scene was
    };

    uint64_t frameCount;
    uint64_t frame = 0;
    uint64_t loopCounter = 0;
    bool paused = false;
    std::vector<std::string> calls;
    std::vector<Update> updates;
    int behaviourUpdates = 0;
    std::vector<float> debugToolFrames;
};

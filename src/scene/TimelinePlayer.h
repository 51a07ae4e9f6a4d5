#pragma once

#include "scene/AnimationClip.h"
#include "scene/TimelineEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

// Plays the scene's timed events and keyframe clips at 60 frames per second, wrapping after
// frameCount frames and counting the loops.
class TimelinePlayer
{
  public:
    using EventList = std::vector<std::unique_ptr<TimelineEvent>>;
    using ClipChangeList = std::unique_ptr<std::vector<ClipChange>>;

    // Takes the lists over: the caller is left with empty ones.
    TimelinePlayer(std::vector<EventList>& eventsPerFrame, std::vector<std::unique_ptr<AnimationClip>>& clips,
                   std::vector<ClipChangeList>& clipChangesPerFrame, int32_t frameCount,
                   int32_t activeClipReserve);
    ~TimelinePlayer();
    TimelinePlayer(const TimelinePlayer&) = delete;
    TimelinePlayer& operator=(const TimelinePlayer&) = delete;

    void update(float deltaTime);
    void seek(uint64_t targetFrame);
    void stepBack(float deltaTime);
    void pause() { paused = true; }
    void resume() { paused = false; }
    bool isPaused() const { return paused; }

    uint64_t getFrame() const { return frame; }
    uint64_t getLoopCounter() const { return loopCounter; }
    double getFramesPerSecond() const { return framesPerSecond; }
    // Number of timeline frame blocks, which may differ from the wrap length.
    uint64_t getFrameCount() const { return eventsPerFrame.size(); }
    double getTime() const { return time; }
    const std::vector<ActiveClip>& getActiveClips() const { return activeClips; }

    void fireEvents(float period, uint64_t index);
    void applyClipChanges(uint64_t index);
    void sampleRotation(ActiveClip& active, float t);
    void sampleTranslation(ActiveClip& active, float t);
    void sampleScale(ActiveClip& active, float t);

  private:
    void sampleAll(ActiveClip& active, float t);

    uint64_t frameCount;
    uint64_t frame = 0;
    uint64_t previousFrame = ~uint64_t(0);
    uint64_t loopCounter = 0;
    bool paused = false;
    double time = 0.0;
    double framesPerSecond = 60.0;
    std::vector<EventList> eventsPerFrame;
    std::vector<std::unique_ptr<AnimationClip>> clips;
    std::vector<ClipChangeList> clipChangesPerFrame;
    std::vector<ActiveClip> activeClips;
};

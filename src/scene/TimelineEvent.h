#pragma once

#include "scene/SceneMath.h"

#include <cstdint>

class SceneNode;

// A timed change of one node, held in the list of the frame in which it fires.
class TimelineEvent
{
  public:
    TimelineEvent(uint64_t eventFrame, SceneNode* eventTarget) : frame(eventFrame), target(eventTarget) {}
    virtual ~TimelineEvent() = default;
    virtual uint64_t typeId() const = 0;
    // 0: start time, 1: end time.
    virtual float timeRange(uint64_t index) const = 0;
    // True while the time lies between the event's start and end.
    virtual bool apply(float time, float progress) = 0;

    uint64_t frame;
    SceneNode* target;
};

// Moves a value from `from` at startTime to `to` at endTime; the end is tested first, so equal
// times never divide.
template <typename T> class InterpolatingEvent : public TimelineEvent
{
  public:
    InterpolatingEvent(uint64_t eventFrame, SceneNode* eventTarget, const T& fromValue, const T& toValue,
                       float start, float end)
        : TimelineEvent(eventFrame, eventTarget), from(fromValue), to(toValue), startTime(start), endTime(end)
    {
    }
    float timeRange(uint64_t index) const override { return index == 0 ? startTime : endTime; }

    T from;
    T to;
    float startTime;
    float endTime;

  protected:
    template <typename Set, typename Mix> bool play(float time, Set set, Mix mix)
    {
        if (time >= endTime)
        {
            set(to);
            return false;
        }
        if (startTime > time)
        {
            set(from);
            return false;
        }
        set(mix((time - startTime) / (endTime - startTime)));
        return true;
    }
};

class TranslationEvent : public InterpolatingEvent<Vec3>
{
  public:
    using InterpolatingEvent::InterpolatingEvent;
    uint64_t typeId() const override { return 1; }
    bool apply(float time, float progress) override;
};

class ScaleEvent : public InterpolatingEvent<Vec3>
{
  public:
    using InterpolatingEvent::InterpolatingEvent;
    uint64_t typeId() const override { return 2; }
    bool apply(float time, float progress) override;
};

class RotationEvent : public InterpolatingEvent<Quaternion>
{
  public:
    using InterpolatingEvent::InterpolatingEvent;
    uint64_t typeId() const override { return 3; }
    bool apply(float time, float progress) override;
};

// Acts only on a camera node; radians.
class FieldOfViewEvent : public InterpolatingEvent<float>
{
  public:
    using InterpolatingEvent::InterpolatingEvent;
    uint64_t typeId() const override { return 4; }
    bool apply(float time, float progress) override;
};

// Makes its target the current camera every time it is applied; the values are kept, not used.
class CameraSwitchEvent : public InterpolatingEvent<float>
{
  public:
    using InterpolatingEvent::InterpolatingEvent;
    uint64_t typeId() const override { return 5; }
    bool apply(float time, float progress) override;
};

// Switches its node's subtree once its frame has been passed (progress 1).
class NodeEnableEvent : public TimelineEvent
{
  public:
    NodeEnableEvent(uint64_t eventFrame, SceneNode* eventTarget, bool enableNode)
        : TimelineEvent(eventFrame, eventTarget), enable(enableNode)
    {
    }
    uint64_t typeId() const override { return 6; }
    float timeRange(uint64_t) const override { return -1.0f; }
    bool apply(float time, float progress) override;

    bool enable;
};

/*
 * Declares a light record whose public fields are read directly by the manager and the light
 * lists; setters route changes through the manager, and the state field tracks whether the light
 * is waiting in one of its queues.
 */
#pragma once

#include <cstdint>

class LightManager;

// 0, 1 (directional) or 2.
using LightKind = uint32_t;

// One light record; changes are queued with its manager and reported at the next update.
class Light
{
  public:
    // Changed means the light sits in the manager's dirty list until update makes it Clean;
    // Removed means it waits to be deleted at the next update.
    enum State : uint32_t
    {
        New = 0,
        Clean = 1,
        Changed = 2,
        Removed = 3
    };

    Light(LightKind kind, bool castsShadow, uint64_t id, LightManager* manager);
    virtual ~Light() = default;

    void setPosition(float x, float y, float z);
    void setDirection(float x, float y, float z);
    void setColor(float r, float g, float b);
    void setParameters(float first, float second);
    void setIntensity(float value);

    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, -1.0f, 0.0f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float parameters[2] = {0.0f, 0.0f};
    float intensity = 1.0f;
    // The kind indexes the manager's per-kind arrays, so it must be below three.
    LightKind kind = 0;
    uint32_t shadowFlag = 0;
    uint64_t id = 0;
    LightManager* manager = nullptr;
    // All ones until the manager's update places the light in its active list; afterwards its
    // position there.
    uint64_t activeIndex = ~uint64_t(0);
    uint32_t state = New;

  private:
    void markChanged();
};

/*
 * Declares the light manager, the listener interface it calls at each update, and the per-kind
 * change records it hands over, which listeners replay to keep their own copy of each active list.
 */
#pragma once

#include "Light.h"

#include <cstdint>
#include <vector>

// from equals to when the removed light was the last one in the list.
struct LightMove
{
    uint64_t from = 0;
    uint64_t to = 0;
};

// One update's changes per kind; the pointers are valid during the listener call only.
struct LightChanges
{
    struct Kind
    {
        Light* const* active = nullptr;
        const LightMove* moves = nullptr;
        const uint64_t* added = nullptr;
        const uint64_t* changed = nullptr;
        uint64_t activeCount = 0;
        uint64_t moveCount = 0;
        uint64_t addedCount = 0;
        uint64_t changedCount = 0;
    };
    // One entry per kind, the same count as kKindCount.
    Kind kinds[3];
};

class LightListener
{
  public:
    virtual void onLightsChanged(const LightChanges& changes) = 0;
    virtual ~LightListener() = default;
};

// The lights by kind; changes made during a frame are applied and told to the listeners at update.
class LightManager
{
  public:
    static constexpr int kKindCount = 3;

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    Light* createLight(LightKind kind, bool castsShadow);
    void removeLight(Light* light);
    void markDirty(Light* light);
    void addListener(LightListener* listener);
    void removeListener(LightListener* listener);
    void update();
    void releaseAll();

    // The kind must be below kKindCount; the list changes at each update.
    const std::vector<Light*>& getActiveLights(LightKind kind) const { return active[kind]; }
    uint64_t getListenerCount() const { return listeners.size(); }

  private:
    std::vector<Light*> pending[kKindCount];
    std::vector<Light*> dirty[kKindCount];
    std::vector<Light*> removed[kKindCount];
    std::vector<uint64_t> addedIndices[kKindCount];
    std::vector<uint64_t> changedIndices[kKindCount];
    std::vector<LightMove> moves[kKindCount];
    std::vector<Light*> active[kKindCount];
    std::vector<LightListener*> listeners;
    uint64_t nextId = 0;
};

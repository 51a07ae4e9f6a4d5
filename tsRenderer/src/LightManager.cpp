/*
 * Owns every light and applies changes in batches. createLight, removeLight and markDirty only
 * queue the light per kind. update first takes removed lights out of the active list by swapping
 * the last one into their place, then appends the pending lights, collects the indices of changed
 * ones, tells every listener, and only then deletes the removed lights and clears the batch.
 */
#include "LightManager.h"

#include <algorithm>

namespace
{
// Matches the default activeIndex of a Light that was never added.
constexpr uint64_t kNotAdded = ~uint64_t(0);
}

LightManager::LightManager()
{
    for (int k = 0; k < kKindCount; ++k)
    {
        pending[k].reserve(100);
        dirty[k].reserve(100);
        removed[k].reserve(100);
    }
}

LightManager::~LightManager()
{
    releaseAll();
}

Light* LightManager::createLight(LightKind kind, bool castsShadow)
{
    // Ids count up from 0 per manager; the light is not active until the next update.
    Light* light = new Light(kind, castsShadow, nextId++, this);
    pending[kind].push_back(light);
    return light;
}

void LightManager::removeLight(Light* light)
{
    // The light stays in the pending list; update skips it there.
    removed[light->kind].push_back(light);
    light->state = Light::Removed;
}

void LightManager::markDirty(Light* light)
{
    // Lights already Changed or Removed are not queued again, so each is in the dirty list at most
    // once.
    if (light->state >= Light::Changed)
        return;
    dirty[light->kind].push_back(light);
    light->state = Light::Changed;
}

void LightManager::addListener(LightListener* listener)
{
    listeners.push_back(listener);
}

void LightManager::removeListener(LightListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

void LightManager::update()
{
    for (int k = 0; k < kKindCount; ++k)
    {
        moves[k].reserve(removed[k].size());
        for (Light* light : removed[k])
        {
            // Removals run before pending lights are added, so a light made and removed in the
            // same batch still has no index and is skipped here.
            if (light->activeIndex == kNotAdded)
                continue;
            // For example with A, B, C active and A removed, C moves from index 2 to 0 and the
            // move is from 2 to 0; removing C itself gives a move from 2 to 2.
            Light* last = active[k].back();
            LightMove move{last->activeIndex, last->activeIndex};
            if (light != last)
            {
                move.to = light->activeIndex;
                last->activeIndex = light->activeIndex;
                active[k][light->activeIndex] = last;
            }
            active[k].pop_back();
            moves[k].push_back(move);
        }

        addedIndices[k].reserve(pending[k].size());
        for (Light* light : pending[k])
        {
            if (light->state == Light::Removed)
                continue;
            light->activeIndex = active[k].size();
            active[k].push_back(light);
            addedIndices[k].push_back(light->activeIndex);
        }
        pending[k].clear();

        changedIndices[k].reserve(dirty[k].size());
        for (Light* light : dirty[k])
        {
            // A light removed after being marked dirty is Removed now and is not reported.
            if (light->state != Light::Changed)
                continue;
            changedIndices[k].push_back(light->activeIndex);
            light->state = Light::Clean;
        }
        dirty[k].clear();
    }

    LightChanges changes;
    for (int k = 0; k < kKindCount; ++k)
    {
        LightChanges::Kind& c = changes.kinds[k];
        c.active = active[k].data();
        c.moves = moves[k].data();
        c.added = addedIndices[k].data();
        c.changed = changedIndices[k].data();
        c.activeCount = active[k].size();
        c.moveCount = moves[k].size();
        c.addedCount = addedIndices[k].size();
        c.changedCount = changedIndices[k].size();
    }
    // The change arrays point into this manager's vectors, so listeners must copy what they keep
    // before returning.
    for (LightListener* listener : listeners)
        listener->onLightsChanged(changes);

    for (int k = 0; k < kKindCount; ++k)
    {
        // Deletion waits until every listener has been told of the batch.
        for (Light* light : removed[k])
            delete light;
        removed[k].clear();
        addedIndices[k].clear();
        changedIndices[k].clear();
        moves[k].clear();
    }
}

void LightManager::releaseAll()
{
    // Marks every light Removed and clears the listeners, so the update below deletes all of them
    // without telling anyone; the destructor relies on this.
    for (int k = 0; k < kKindCount; ++k)
    {
        // Each light is deleted once: those already removed are in the removed list.
        for (const std::vector<Light*>* lights : {&active[k], &pending[k]})
        {
            for (Light* light : *lights)
            {
                if (light->state != Light::Removed)
                {
                    light->state = Light::Removed;
                    removed[k].push_back(light);
                }
            }
        }
        // Cleared here so the update does not add any of them.
        pending[k].clear();
    }
    listeners.clear();
    update();
}

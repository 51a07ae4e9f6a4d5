/*
 * Mirrors the light manager's active lights for three kinds (0 to 2), keeping each light's pointer
 * and shadow flag. For every kind but 1 it also keeps a sphere of the light's position, with its
 * intensity as radius. onLightsChanged rebuilds the lists outright on its first call; later calls
 * apply moves, truncation, additions and sphere refreshes, in that order. update culls these lists
 * against the frame's frustum, splits visible lights by bit 0 of the shadow flag, and asks the
 * shadow info provider to fill one record per visible shadowed light. The getters expose those
 * arrays until the next update.
 */
#include "renderpipeline/LightClusterGrid.h"

#include "Frustum.h"
#include "scene/FrameConstants.h"

LightClusterGrid::LightClusterGrid(LightManager* manager, ShadowInfoProvider* provider)
    : lightManager(manager), shadowInfoProvider(provider)
{
    // The listener registration lasts exactly as long as the grid; the destructor removes it.
    if (lightManager)
        lightManager->addListener(this);
}

LightClusterGrid::~LightClusterGrid()
{
    if (lightManager)
        lightManager->removeListener(this);
}

LightClusterGrid::Sphere LightClusterGrid::sphereOf(const Light& light)
{
    return Sphere{light.position[0], light.position[1], light.position[2], light.intensity};
}

void LightClusterGrid::onLightsChanged(const LightChanges& changes)
{
    for (LightKind kind = 0; kind < 3; ++kind)
    {
        const LightChanges::Kind& change = changes.kinds[kind];
        std::vector<Entry>& list = entries[kind];
        // Kind 1 keeps no spheres and is never frustum-culled in update.
        std::vector<Sphere>* kindSpheres = kind == 1 ? nullptr : &spheres[sphereSlot(kind)];
        const auto writeAt = [&](uint64_t index)
        {
            Light* light = change.active[index];
            list[index] = Entry{light, light->shadowFlag};
            if (kindSpheres)
                (*kindSpheres)[index] = sphereOf(*light);
        };
        if (!initialized)
        {
            list.assign(change.activeCount, Entry{});
            if (kindSpheres)
                kindSpheres->assign(change.activeCount, Sphere{});
            for (uint64_t i = 0; i < change.activeCount; ++i)
                writeAt(i);
            continue;
        }
        // Moves are applied before the resize, so a light moved from beyond the new count is
        // copied before truncation drops it. For example, with a count going 5 to 4, slot 4 moved
        // to 1 is read first.
        for (uint64_t m = 0; m < change.moveCount; ++m)
        {
            const LightMove move = change.moves[m];
            list[move.to] = list[move.from];
            if (kindSpheres)
                (*kindSpheres)[move.to] = (*kindSpheres)[move.from];
        }
        list.resize(change.activeCount);
        if (kindSpheres)
            kindSpheres->resize(change.activeCount);
        // Added indices lie inside the new count and are written after the resize.
        for (uint64_t a = 0; a < change.addedCount; ++a)
            writeAt(change.added[a]);
        if (kindSpheres)
            for (uint64_t c = 0; c < change.changedCount; ++c)
                (*kindSpheres)[change.changed[c]] = sphereOf(*change.active[change.changed[c]]);
    }
    initialized = true;
}

void LightClusterGrid::update(const FrameConstants& frame)
{
    Frustum frustum;
    frustum.extract(math::multiply(frame.projection, frame.view));
    for (LightKind kind = 0; kind < 3; ++kind)
    {
        visibleLights[kind].clear();
        visibleShadowedLights[kind].clear();
        const std::vector<Entry>& list = entries[kind];
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Kind 1 has no spheres, so its lights are always treated as visible.
            if (kind != 1 && !frustum.intersectsSphere(spheres[sphereSlot(kind)][i].data()))
                continue;
            if (list[i].shadowFlag & 1)
                visibleShadowedLights[kind].push_back(list[i].light);
            else
                visibleLights[kind].push_back(list[i].light);
        }
    }
    // One record per visible shadow-casting light, {0, 0} unless the provider gives it maps.
    ShadowInfoRequest request;
    for (LightKind kind = 0; kind < 3; ++kind)
    {
        const uint64_t count = visibleShadowedLights[kind].size();
        // Records start value-initialised, so any the provider does not fill stay at their
        // defaults.
        shadowInfos[kind].assign(count, ShadowInfo{});
        request.counts[kind] = count;
        if (count == 0)
            continue;
        request.lights[kind] = visibleShadowedLights[kind].data();
        request.entries[kind] = shadowInfos[kind].data();
    }
    // With no provider, every record keeps its default.
    if (shadowInfoProvider)
        shadowInfoProvider->fillShadowInfo(request);
}

void LightClusterGrid::getVisibleLights(LightKind kind, Light* const*& list, uint64_t& count) const
{
    // These pointers point into the vectors and hold only until the next update clears and refills
    // them.
    list = visibleLights[kind].data();
    count = visibleLights[kind].size();
}

void LightClusterGrid::getVisibleShadowedLights(LightKind kind, Light* const*& list, uint64_t& count) const
{
    list = visibleShadowedLights[kind].data();
    count = visibleShadowedLights[kind].size();
}

void LightClusterGrid::getShadowInfo(LightKind kind, ShadowInfo*& list, uint64_t& count)
{
    list = shadowInfos[kind].data();
    count = shadowInfos[kind].size();
}

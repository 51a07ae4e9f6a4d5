#pragma once

// The CPU half of the clustered light culling: a mirror of the light manager's active lights with
// their bounding spheres (centre = position, radius = intensity), culled each frame against the
// view frustum and split by their shadow flag; the shadow-info provider (the shadow-map routine)
// is asked which shadow maps each visible shadow-casting light owns.

#include "LightManager.h"
#include "renderpipeline/ShadowInfoProvider.h"

#include <array>
#include <cstdint>
#include <vector>

struct FrameConstants;

class LightClusterGrid : public LightListener
{
  public:
    struct Entry
    {
        Light* light = nullptr;
        uint32_t shadowFlag = 0;
    };
    using Sphere = std::array<float, 4>; // world centre, radius

    LightClusterGrid(LightManager* lightManager, ShadowInfoProvider* provider);
    ~LightClusterGrid() override;
    LightClusterGrid(const LightClusterGrid&) = delete;
    LightClusterGrid& operator=(const LightClusterGrid&) = delete;

    void onLightsChanged(const LightChanges& changes) override;
    // This frame's visible lists from the camera (its plain projection and view).
    void update(const FrameConstants& frame);

    void getVisibleLights(LightKind kind, Light* const*& list, uint64_t& count) const;
    void getVisibleShadowedLights(LightKind kind, Light* const*& list, uint64_t& count) const;
    void getShadowInfo(LightKind kind, ShadowInfo*& list, uint64_t& count);

    const std::vector<Entry>& getEntries(LightKind kind) const { return entries[kind]; }

  private:
    // Kinds 0 and 2 have spheres: their slot in the two-list arrays.
    static int sphereSlot(LightKind kind) { return kind == 0 ? 0 : 1; }
    static Sphere sphereOf(const Light& light);

    LightManager* lightManager;
    ShadowInfoProvider* shadowInfoProvider;
    std::vector<Entry> entries[3];
    std::vector<Sphere> spheres[2];
    std::vector<Light*> visibleLights[3];
    std::vector<Light*> visibleShadowedLights[3];
    std::vector<ShadowInfo> shadowInfos[3];
    bool initialized = false;
};

#pragma once

#include <cstdint>

class Light;

// GPU record: the range of shadow maps of one shadow-casting light.
struct ShadowInfo
{
    uint32_t firstShadowMap = 0;
    uint32_t shadowMapCount = 0;
};
static_assert(sizeof(ShadowInfo) == 8, "shadow info records are 8 bytes");

// Per light kind: the lights, the entries to fill (one per light) and their count.
struct ShadowInfoRequest
{
    Light* const* lights[3] = {nullptr, nullptr, nullptr};
    ShadowInfo* entries[3] = {nullptr, nullptr, nullptr};
    uint64_t counts[3] = {0, 0, 0};
};

// Implemented by the shadow-map routine; keeps no pointer to the request.
class ShadowInfoProvider
{
  public:
    virtual ~ShadowInfoProvider() = default;
    virtual void fillShadowInfo(const ShadowInfoRequest& request) = 0;
};

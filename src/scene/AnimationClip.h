#pragma once

#include "scene/SceneMath.h"

#include <cstdint>
#include <vector>

class SceneNode;

template <typename T> struct AnimationKey
{
    float time = 0.0f;
    T value{};
};

// Keyframes of one node; each list is in ascending time and holds at least one key.
struct AnimationClip
{
    SceneNode* node = nullptr;
    std::vector<AnimationKey<Vec3>> positionKeys;
    std::vector<AnimationKey<Quaternion>> rotationKeys;
    std::vector<AnimationKey<Vec3>> scaleKeys;
};

// kind 0 starts the clip, 1 stops it.
struct ClipChange
{
    uint32_t kind = 0;
    int32_t clipIndex = 0;
};

// A playing clip with the key index each channel's search resumes from.
struct ActiveClip
{
    AnimationClip* clip = nullptr;
    uint32_t positionKey = 0;
    uint32_t rotationKey = 0;
    uint32_t scaleKey = 0;
};

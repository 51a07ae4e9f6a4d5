#pragma once

// The benchmark scene's description as content/scene/benchmark.scene writes it: the city's size, the
// sun, what each quality holds and the camera shots. The builder makes everything else from it.

#include "scene/SceneMath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ts::content
{

struct QualitySettings
{
    bool highEnd = false; // drawn by the high-end pipeline, else by the low-end one
    uint32_t lotsPerBlockSide = 1;
    float lampSpacing = 30.f;
    uint32_t plazaLights = 0;
    uint32_t trees = 0;
    uint32_t cars = 0;
    uint32_t textureSize = 256;
};

struct CameraShot
{
    uint32_t firstFrame = 0;
    float fovFrom = 60.f, fovTo = 60.f; // vertical, degrees
    Vec3 cameraFrom, cameraTo, focusFrom, focusTo;
};

struct BlockPosition
{
    int column = 0, row = 0;
};

struct SceneDescription
{
    uint32_t frames = 0;
    Vec3 sunDirection{0, -1, 0};
    Vec3 sunColour{1, 1, 1};
    float sunIntensity = 1.f;
    uint32_t blocksPerSide = 0;
    float blockPitch = 0, streetWidth = 0;
    uint32_t seed = 0;
    std::map<std::string, QualitySettings> qualities;
    BlockPosition plaza, park, pavilion;
    std::vector<CameraShot> shots; // ascending first frames, the first at frame 0
};

// Reads the description; false with "line N: what is wrong" in `error` for a line it cannot take or
// a description that lacks a part the scene needs.
bool parseSceneDescription(const std::string& text, SceneDescription* description, std::string* error);

} // namespace ts::content

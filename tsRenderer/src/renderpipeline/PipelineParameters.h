/*
 * Holds every post-processing value in one flat record that PipelineParameterIO reads and writes
 * by byte offset. Each slot is 32 bits: arrays are stored inline, a flag as uint32_t and counts as
 * int32_t. The nine ssao fields are copied to and from the occlusion routine as one block, so they
 * must stay together and in order.
 */
#pragma once

#include <cstdint>

// Every tunable value of a pipeline's post-processing routines, 43 consecutive 32-bit values.
// The initialisers are the values gathering starts from.
struct PipelineParameters
{
    float ssaoEffectRadius = 0.5f;
    float ssaoShadowMultiplier = 1.0f;
    float ssaoShadowPower = 1.5f;
    float ssaoShadowClamp = 0.98f;
    float ssaoFadeOutTo = 300.0f;
    float ssaoFadeOutFrom = 50.0f;
    float ssaoHorizonAngleThreshold = 0.15f;
    float ssaoSharpness = 0.98f;
    float ssaoDetailShadowStrength = 0.5f;
    float bloomBlendRatio = 0.0f;
    float bloomLuminanceGate[2] = {0.0f, 0.0f};
    float lightRayPosDir[3] = {0.0f, 0.0f, 0.0f};
    uint32_t lightRayIsDirection = 0;
    int32_t lightRaySampleCount = 0;
    float lightRaySampleDensity = 0.0f;
    float lightRaySampleWeight = 0.0f;
    float lightRayDistanceDecay = 0.0f;
    float lightRayExposure = 0.0f;
    float dofFarRange[2] = {0.0f, 0.0f};
    float dofNearRange[2] = {0.0f, 0.0f};
    float dofMaxFarCoC = 0.0f;
    float dofMaxNearCoC = 0.0f;
    int32_t dofBokehCorners = 0;
    float tonemapAutoExposureRatio = 0.0f;
    float tonemapLuminanceKey = 0.0f;
    float tonemapWhiteScale = 0.0f;
    float tonemapShoulderStrength = 0.0f;
    float tonemapLinearStrength = 0.0f;
    float tonemapLinearAngle = 0.0f;
    float tonemapToeStrength = 0.0f;
    float tonemapToeNumerator = 0.0f;
    float tonemapToeDenominator = 0.0f;
    float cmaaLumaWeights[3] = {0.0f, 0.0f, 0.0f};
    float cmaaColorThreshold = 0.0f;
    float cmaaNonDominantEdgeRemoval = 0.0f;
    float vignetteIntensity = 0.0f;
};
// Checks that there is no padding. A field added here also needs its own entry, and a new key
// count, in PipelineParameterIO's key table.
static_assert(sizeof(PipelineParameters) == 43 * 4, "43 32-bit values");

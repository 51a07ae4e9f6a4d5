#include "renderpipeline/PipelineParameterIO.h"

#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"

#include "json/Json.h"
#include <cstdint>
#include <string>

namespace
{

DepthOfFieldRoutine* depthOfField(RenderPipelineBase* pipeline)
{
    return pipeline ? dynamic_cast<DepthOfFieldRoutine*>(pipeline->findRoutine("DepthOfFieldRoutine"))
                    : nullptr;
}

void readNumber(const json::Value& document, const char* key, float& field)
{
    const json::Value& value = json::member(document, key);
    if (value.is_number())
        field = static_cast<float>(json::asDouble(value));
}

void readInteger(const json::Value& document, const char* key, int32_t& field)
{
    const json::Value& value = json::member(document, key);
    if (!value.is_number())
        return;
    // Truncated like an integer read; a number beyond the 32-bit range saturates instead of wrapping.
    const double number = json::asDouble(value);
    field = number <= INT32_MIN ? INT32_MIN : number >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

void readFlag(const json::Value& document, const char* key, uint32_t& field)
{
    const json::Value& value = json::member(document, key);
    if (value.is_boolean())
        field = json::asBool(value) ? 1u : 0u;
}

template <size_t N> void readArray(const json::Value& document, const char* key, float (&field)[N])
{
    const json::Value& value = json::member(document, key);
    if (!value.is_array() || value.size() < N)
        return;
    float read[N];
    for (size_t i = 0; i < N; ++i)
    {
        if (!value[i].is_number())
            return;
        read[i] = static_cast<float>(json::asDouble(value[i]));
    }
    for (size_t i = 0; i < N; ++i)
        field[i] = read[i];
}

} // namespace

void PipelineParameterIO::gather(PipelineParameters& out) const
{
    out = PipelineParameters{};
    if (DepthOfFieldRoutine* dof = depthOfField(pipeline))
    {
        dof->getFarRange(out.dofFarRange[0], out.dofFarRange[1]);
        dof->getNearRange(out.dofNearRange[0], out.dofNearRange[1]);
        out.dofMaxFarCoC = dof->getMaxFarCoC();
        out.dofMaxNearCoC = dof->getMaxNearCoC();
    }
}

void PipelineParameterIO::apply(const PipelineParameters& in) const
{
    if (DepthOfFieldRoutine* dof = depthOfField(pipeline))
    {
        dof->setFarRange(in.dofFarRange[0], in.dofFarRange[1]);
        dof->setNearRange(in.dofNearRange[0], in.dofNearRange[1]);
        dof->setMaxFarCoC(in.dofMaxFarCoC);
        dof->setMaxNearCoC(in.dofMaxNearCoC);
    }
}

void PipelineParameterIO::parse(const char* text, PipelineParameters& p)
{
    std::string error;
    const json::Value document = json::parse(text ? text : "", &error);
    readNumber(document, "ssaoParameters.effectRad", p.ssaoEffectRadius);
    readNumber(document, "ssaoParameters.shadowMultiplier", p.ssaoShadowMultiplier);
    readNumber(document, "ssaoParameters.shadowPower", p.ssaoShadowPower);
    readNumber(document, "ssaoParameters.shadowClamp", p.ssaoShadowClamp);
    readNumber(document, "ssaoParameters.fadeOutTo", p.ssaoFadeOutTo);
    readNumber(document, "ssaoParameters.fadeOutFrom", p.ssaoFadeOutFrom);
    readNumber(document, "ssaoParameters.horizonAngleThreshold", p.ssaoHorizonAngleThreshold);
    readNumber(document, "ssaoParameters.sharpness", p.ssaoSharpness);
    readNumber(document, "ssaoParameters.detailAOShadowStrength", p.ssaoDetailShadowStrength);
    readNumber(document, "bloomBlendRatio", p.bloomBlendRatio);
    readArray(document, "bloomLuminanceGate", p.bloomLuminanceGate);
    readArray(document, "lightRayPosDir", p.lightRayPosDir);
    readFlag(document, "lightRayIsDirection", p.lightRayIsDirection);
    readInteger(document, "lightRaySampleCount", p.lightRaySampleCount);
    readNumber(document, "lightRaySampleDensity", p.lightRaySampleDensity);
    readNumber(document, "lightRaysSampleWeight", p.lightRaySampleWeight);
    readNumber(document, "lightRaysDistanceDecay", p.lightRayDistanceDecay);
    readNumber(document, "lightRaysExposure", p.lightRayExposure);
    readArray(document, "dofFarRange", p.dofFarRange);
    readArray(document, "dofNearRange", p.dofNearRange);
    readNumber(document, "dofMaxFarCoC", p.dofMaxFarCoC);
    readNumber(document, "dofMaxNearCoC", p.dofMaxNearCoC);
    readInteger(document, "dofBokehCorners", p.dofBokehCorners);
    readNumber(document, "tonemapAutoExposureRatio", p.tonemapAutoExposureRatio);
    readNumber(document, "tonemapLuminanceKey", p.tonemapLuminanceKey);
    readNumber(document, "tonemapWhiteScale", p.tonemapWhiteScale);
    readNumber(document, "tonemapShoulderStrength", p.tonemapShoulderStrength);
    readNumber(document, "tonemapLinearStrength", p.tonemapLinearStrength);
    readNumber(document, "tonemapLinearAngle", p.tonemapLinearAngle);
    readNumber(document, "tonemapToeStrength", p.tonemapToeStrength);
    readNumber(document, "tonemapToeNumerator", p.tonemapToeNumerator);
    readNumber(document, "tonemapToeDenominator", p.tonemapToeDenominator);
    readArray(document, "cmaaLumaWeights", p.cmaaLumaWeights);
    readNumber(document, "cmaaColorThreshold", p.cmaaColorThreshold);
    readNumber(document, "cmaaNonDominantEdgeRemoval", p.cmaaNonDominantEdgeRemoval);
    readNumber(document, "vignetteIntensity", p.vignetteIntensity);
}

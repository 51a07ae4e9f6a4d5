/*
 * Pushes a fixed set of post-processing values into the pipeline through the parameter reader.
 * update reads the current parameters out of the pipeline, overlays the values the subclass's
 * document names, and writes the merged set back. The two documents name the same 27 keys and
 * differ only in their values.
 */
#include "engine/PostProcessPresetStage.h"

#include "RenderPipeline.h"
#include "app/Application.h"
#include "renderpipeline/PipelineParameterIO.h"
#include "renderpipeline/RenderPipelineBase.h"

bool PostProcessPresetStage::update(Application& application)
{
    // "bloomLuminanceGate" stands in both documents as one number, which the parameter reader
    // takes only as a pair: the bloom gate keeps the pipeline's own value.
    const PipelineParameterIO io(dynamic_cast<RenderPipelineBase*>(application.getRenderPipeline()));
    PipelineParameters parameters;
    // Gathered before parsing, so the set starts from the pipeline's current values and parsing
    // replaces only the names it reads.
    io.gather(parameters);
    PipelineParameterIO::parse(document(), parameters);
    io.apply(parameters);
    // Returns false whatever gather, parse or apply did; a failed parse is not reported here.
    return false;
}

const char* HighEndPostProcessPresetStage::document() const
{
    // The high-end set: depth of field on, with its ranges given as two-element arrays, and 64
    // light-ray samples against 16 in the standard set.
    return R"({"bloomBlendRatio": 0.30000001192092896, "bloomLuminanceGate": 0.5, "dofBokehCorners": 5, )"
           R"("dofFarRange": [89.746818542480469, 129.746826171875], "dofMaxFarCoC": 2, "dofMaxNearCoC": 4, )"
           R"("dofNearRange": [29.746818542480469, 69.746818542480469], "lightRayIsDirection": true, )"
           R"("lightRayPosDir": [0.18814417719841003, -0.28221628069877625, 0.94072085618972778], )"
           R"("lightRaySampleCount": 64, "lightRaySampleDensity": 0.38300001621246338, )"
           R"("lightRaysDistanceDecay": 0.98400002717971802, "lightRaysExposure": 0.10000000149011612, )"
           R"("lightRaysSampleWeight": 0.18300001323223114, "ssaoParameters.detailAOShadowStrength": 0.5, )"
           R"("ssaoParameters.effectRad": 0.5, "ssaoParameters.fadeOutFrom": 50, "ssaoParameters.fadeOutTo": 300, )"
           R"("ssaoParameters.horizonAngleThreshold": 0.15000000596046448, )"
           R"("ssaoParameters.shadowClamp": 0.98000001907348633, "ssaoParameters.shadowMultiplier": 1, )"
           R"("ssaoParameters.shadowPower": 3.0430002212524414, "ssaoParameters.sharpness": 0.98000001907348633, )"
           R"("tonemapAutoExposureRatio": 1, "tonemapLuminanceKey": 0.80000001192092896, )"
           R"("tonemapWhiteScale": 0.71300005912780762, "vignetteIntensity": 0.5})";
}

const char* StandardPostProcessPresetStage::document() const
{
    // The standard set: the same keys, with every depth-of-field entry zeroed, 16 light-ray
    // samples, and shadowPower 1.5 against 3.043 in the high-end set.
    return R"({"bloomBlendRatio": 0.30000001192092896, "bloomLuminanceGate": 0.5, "dofBokehCorners": 0, )"
           R"("dofFarRange": [0, 0], "dofMaxFarCoC": 0, "dofMaxNearCoC": 0, "dofNearRange": [0, 0], )"
           R"("lightRayIsDirection": true, )"
           R"("lightRayPosDir": [0.18814417719841003, -0.28221628069877625, 0.94072085618972778], )"
           R"("lightRaySampleCount": 16, "lightRaySampleDensity": 0.20000000298023224, )"
           R"("lightRaysDistanceDecay": 0.98000001907348633, "lightRaysExposure": 0.15000000596046448, )"
           R"("lightRaysSampleWeight": 0.80000001192092896, "ssaoParameters.detailAOShadowStrength": 0.5, )"
           R"("ssaoParameters.effectRad": 0.5, "ssaoParameters.fadeOutFrom": 50, "ssaoParameters.fadeOutTo": 300, )"
           R"("ssaoParameters.horizonAngleThreshold": 0.15000000596046448, )"
           R"("ssaoParameters.shadowClamp": 0.98000001907348633, "ssaoParameters.shadowMultiplier": 1, )"
           R"("ssaoParameters.shadowPower": 1.5, "ssaoParameters.sharpness": 0.98000001907348633, )"
           R"("tonemapAutoExposureRatio": 1, "tonemapLuminanceKey": 0.80000001192092896, )"
           R"("tonemapWhiteScale": 1, "vignetteIntensity": 0.5})";
}

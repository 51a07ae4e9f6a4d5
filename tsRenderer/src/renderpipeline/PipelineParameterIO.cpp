/*
 * Maps each JSON key of the parameter file to one slot of PipelineParameters through the kFields
 * table, which holds the slot's byte offset, kind, element count and range. readField and
 * writeField convert one table entry between JSON and the record, and clampElement holds one
 * element to its range. gather copies the live routine values into a fresh record, while apply
 * clamps a copy and pushes it into whichever routines the pipeline finds by name. parse, toJson
 * and clampToRanges all walk the same table, so adding a key means one table entry. loadFile
 * parses and then clamps; saveFile writes the whole object at once.
 */
#include "renderpipeline/PipelineParameterIO.h"

#include "app/Logger.h"
#include "platform/AtomicFile.h"
#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace
{

// Decides how readField reads a slot, how writeField writes it and whether clampToRanges touches
// it; Flag slots are never clamped.
enum class FieldKind
{
    Number,  // f32 from a JSON number
    Integer, // i32 from a JSON number, truncated
    Flag,    // a bool in a 32-bit slot
    Array,   // `count` f32 from an array of numbers
};

// One key of the file: offset is the byte offset of its slot in PipelineParameters, count the
// number of consecutive elements (1 for any kind but Array), and range feeds both the clamp and
// rangeOf.
struct ParameterField
{
    // Used verbatim: it is passed to json::member when reading, and toJson writes it as one flat
    // key with the dot kept.
    const char* key;
    FieldKind kind;
    size_t offset;
    size_t count;
    ParameterRange range;
};

// A value that sizes work on the GPU is held to its range; any other is only kept finite.
enum Bounds : bool
{
    // Only NaN and infinities are changed: NaN becomes the range minimum, and infinities become
    // the largest finite float of their sign.
    Finite = false,
    // The value is clamped into [minimum, maximum].
    SizesWork = true,
};

// Kept constexpr so every FIELD entry can be built into the constexpr table.
constexpr ParameterRange range(float minimum, float maximum, Bounds bounds)
{
    return ParameterRange{minimum, maximum, bounds};
}

// offsetof needs PipelineParameters to stay standard-layout; each use expands to one braced
// ParameterField.
#define FIELD(key, kind, member, count, minimum, maximum, bounds)                                            \
    {                                                                                                        \
        key, FieldKind::kind, offsetof(PipelineParameters, member), count, range(minimum, maximum, bounds)   \
    }

// The file's keys and the record's fields, in record order, with the ranges of the overlay's
// sliders; parse, toJson, the clamp and the overlay all read this list.
constexpr ParameterField kFields[] = {
    FIELD("ssaoParameters.effectRad", Number, ssaoEffectRadius, 1, 0.0f, 100.0f, Finite),
    FIELD("ssaoParameters.shadowMultiplier", Number, ssaoShadowMultiplier, 1, 0.0f, 5.0f, Finite),
    FIELD("ssaoParameters.shadowPower", Number, ssaoShadowPower, 1, 0.0f, 10.0f, Finite),
    FIELD("ssaoParameters.shadowClamp", Number, ssaoShadowClamp, 1, 0.0f, 1.0f, Finite),
    FIELD("ssaoParameters.fadeOutTo", Number, ssaoFadeOutTo, 1, 0.0f, 1000.0f, Finite),
    FIELD("ssaoParameters.fadeOutFrom", Number, ssaoFadeOutFrom, 1, 0.0f, 1000.0f, Finite),
    FIELD("ssaoParameters.horizonAngleThreshold", Number, ssaoHorizonAngleThreshold, 1, 0.0f, 1.0f, Finite),
    FIELD("ssaoParameters.sharpness", Number, ssaoSharpness, 1, 0.0f, 1.0f, Finite),
    FIELD("ssaoParameters.detailAOShadowStrength", Number, ssaoDetailShadowStrength, 1, 0.0f, 1.0f, Finite),
    FIELD("bloomBlendRatio", Number, bloomBlendRatio, 1, 0.0f, 5.0f, Finite),
    FIELD("bloomLuminanceGate", Array, bloomLuminanceGate, 2, 0.0f, 4.0f, Finite),
    // The direction's range; a position's slider offers -1000..1000.
    FIELD("lightRayPosDir", Array, lightRayPosDir, 3, -1.0f, 1.0f, Finite),
    FIELD("lightRayIsDirection", Flag, lightRayIsDirection, 1, 0.0f, 1.0f, Finite),
    // The taps each pixel of the rays pass takes.
    FIELD("lightRaySampleCount", Integer, lightRaySampleCount, 1, 0.0f, 1024.0f, SizesWork),
    FIELD("lightRaySampleDensity", Number, lightRaySampleDensity, 1, 0.0f, 1.0f, Finite),
    FIELD("lightRaysSampleWeight", Number, lightRaySampleWeight, 1, 0.0f, 1.0f, Finite),
    FIELD("lightRaysDistanceDecay", Number, lightRayDistanceDecay, 1, 0.0f, 1.0f, Finite),
    FIELD("lightRaysExposure", Number, lightRayExposure, 1, 0.0f, 1.0f, Finite),
    FIELD("dofFarRange", Array, dofFarRange, 2, 0.0f, 100.0f, Finite),
    FIELD("dofNearRange", Array, dofNearRange, 2, 0.0f, 10.0f, Finite),
    FIELD("dofMaxFarCoC", Number, dofMaxFarCoC, 1, 0.0f, 10.0f, Finite),
    FIELD("dofMaxNearCoC", Number, dofMaxNearCoC, 1, 0.0f, 10.0f, Finite),
    // Shapes the bokeh kernel; its size is fixed.
    FIELD("dofBokehCorners", Integer, dofBokehCorners, 1, 3.0f, 64.0f, Finite),
    FIELD("tonemapAutoExposureRatio", Number, tonemapAutoExposureRatio, 1, 0.0f, 10.0f, Finite),
    FIELD("tonemapLuminanceKey", Number, tonemapLuminanceKey, 1, 0.0f, 1.0f, Finite),
    FIELD("tonemapWhiteScale", Number, tonemapWhiteScale, 1, 0.0f, 10.0f, Finite),
    FIELD("tonemapShoulderStrength", Number, tonemapShoulderStrength, 1, 0.00001f, 1.0f, Finite),
    FIELD("tonemapLinearStrength", Number, tonemapLinearStrength, 1, 0.00001f, 1.0f, Finite),
    FIELD("tonemapLinearAngle", Number, tonemapLinearAngle, 1, 0.00001f, 1.0f, Finite),
    FIELD("tonemapToeStrength", Number, tonemapToeStrength, 1, 0.00001f, 1.0f, Finite),
    FIELD("tonemapToeNumerator", Number, tonemapToeNumerator, 1, 0.00001f, 1.0f, Finite),
    FIELD("tonemapToeDenominator", Number, tonemapToeDenominator, 1, 0.00001f, 1.0f, Finite),
    FIELD("cmaaLumaWeights", Array, cmaaLumaWeights, 3, 0.0f, 3.0f, Finite),
    FIELD("cmaaColorThreshold", Number, cmaaColorThreshold, 1, 0.0f, 2.0f, Finite),
    FIELD("cmaaNonDominantEdgeRemoval", Number, cmaaNonDominantEdgeRemoval, 1, 0.0f, 2.0f, Finite),
    FIELD("vignetteIntensity", Number, vignetteIntensity, 1, 0.0f, 1.0f, Finite),
};
#undef FIELD
// Counts keys, not values: arrays make the 36 keys cover all 43 slots, so adding or removing a key
// must update this number too.
static_assert(std::size(kFields) == 36, "the file holds 36 keys");

// T must match the field's kind: float for Number and Array, int32_t for Integer and uint32_t for
// Flag. For an Array the result points at element 0.
template <typename T> T* fieldAt(PipelineParameters& parameters, const ParameterField& field)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&parameters) + field.offset);
}

// Read-only twin used by writeField and gather paths that take a const record.
template <typename T> const T* fieldAt(const PipelineParameters& parameters, const ParameterField& field)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(&parameters) + field.offset);
}

// Truncated like an integer read; a number beyond the 32-bit range saturates instead of wrapping.
int32_t truncatedInteger(double number)
{
    // Casting NaN to an integer is undefined, so NaN reads as 0. Otherwise the value truncates
    // toward zero: 3.9 gives 3, -3.9 gives -3, and 1e12 gives INT32_MAX.
    if (std::isnan(number))
        return 0;
    return number <= INT32_MIN ? INT32_MIN : number >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

// Single precision; a number beyond its range saturates rather than becoming infinite.
float narrowedNumber(double number)
{
    // Clamping in double first keeps the cast defined: 1e300 becomes FLT_MAX, not infinity.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(number, -largest, largest));
}

// A value of any other JSON type leaves the slot as it was, so inOut keeps its earlier value for
// that key.
void readField(const json::Value& value, const ParameterField& field, PipelineParameters& p)
{
    switch (field.kind)
    {
    case FieldKind::Number:
        if (value.is_number())
            *fieldAt<float>(p, field) = narrowedNumber(json::asDouble(value));
        break;
    case FieldKind::Integer:
        // Any number is taken, and a fractional one is truncated, so 5.7 samples read as 5.
        if (value.is_number())
            *fieldAt<int32_t>(p, field) = truncatedInteger(json::asDouble(value));
        break;
    case FieldKind::Flag:
        // Only true or false is taken; a number such as 1 leaves the flag unchanged.
        if (value.is_boolean())
            *fieldAt<uint32_t>(p, field) = json::asBool(value) ? 1u : 0u;
        break;
    case FieldKind::Array:
    {
        // All elements or none: a short array or one with a non-number is skipped like a wrong type.
        if (!value.is_array() || value.size() < field.count)
            return;
        // Every element is checked before any is written, so ["0.2", 0.5] leaves
        // bloomLuminanceGate whole. Elements past count are ignored: [0.2, 0.5, 9] takes 0.2 and
        // 0.5.
        for (size_t i = 0; i < field.count; ++i)
            if (!value[i].is_number())
                return;
        float* out = fieldAt<float>(p, field);
        for (size_t i = 0; i < field.count; ++i)
            out[i] = narrowedNumber(json::asDouble(value[i]));
        break;
    }
    }
}

// Inverse of readField: Integer is written as an integer and Flag as a boolean, so parse reads
// back each key with the type it expects.
json::Value writeField(const ParameterField& field, const PipelineParameters& p)
{
    switch (field.kind)
    {
    case FieldKind::Number:
        return static_cast<double>(*fieldAt<float>(p, field));
    case FieldKind::Integer:
        return static_cast<int64_t>(*fieldAt<int32_t>(p, field));
    case FieldKind::Flag:
        return *fieldAt<uint32_t>(p, field) != 0;
    case FieldKind::Array:
    {
        json::Value array = json::Value::array();
        const float* values = fieldAt<float>(p, field);
        for (size_t i = 0; i < field.count; ++i)
            array.push_back(static_cast<double>(values[i]));
        return array;
    }
    }
    // Reached only for a kind outside the four enumerators; the key then holds a JSON null.
    return nullptr;
}

// The value a field's element is held to, and the Warning line when it changes.
float clampedValue(float value, const ParameterField& field)
{
    // NaN is mapped to the minimum for both bounds, so a NaN in lightRayPosDir becomes -1.
    const ParameterRange& range = field.range;
    if (std::isnan(value))
        return range.minimum;
    if (range.sizesWork)
        return std::clamp(value, range.minimum, range.maximum);
    return std::clamp(value, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

// Finite integers such as dofBokehCorners pass unchanged. lightRaySampleCount is held to [0,
// 1024], so 5000 becomes 1024 and -3 becomes 0.
int32_t clampedValue(int32_t value, const ParameterField& field)
{
    if (!field.range.sizesWork)
        return value;
    return std::clamp(value, static_cast<int32_t>(field.range.minimum),
                      static_cast<int32_t>(field.range.maximum));
}

template <typename T> void clampElement(T& value, const ParameterField& field, size_t element)
{
    // A value already in range is neither written nor logged. A NaN float never compares equal,
    // and clampedValue never returns NaN, so a NaN is always replaced and logged.
    const T used = clampedValue(value, field);
    if (used == value)
        return;
    value = used;
    // Array elements name their index in the warning, for example "cmaaLumaWeights"[1].
    if (field.count > 1)
        Logger::instance().log(LogLevel::Warning, 2048,
                               "Pipeline parameter \"%s\"[%zu] is out of range; %g is used", field.key,
                               element, static_cast<double>(used));
    else
        Logger::instance().log(LogLevel::Warning, 2048,
                               "Pipeline parameter \"%s\" is out of range; %g is used", field.key,
                               static_cast<double>(used));
}

// A null pipeline, an absent name or a routine of another type under that name all give null,
// which makes gather and apply skip that routine.
template <typename Routine> Routine* find(RenderPipelineBase* pipeline, const char* name)
{
    return pipeline ? dynamic_cast<Routine*>(pipeline->findRoutine(name)) : nullptr;
}

// The nine occlusion values are one block in both records.
static_assert(sizeof(SsaoParameters) == 9 * sizeof(float), "nine occlusion values");
// gather and apply copy the nine values by position with memcpy, so they must stay adjacent and in
// the member order of SsaoParameters.
static_assert(offsetof(PipelineParameters, ssaoDetailShadowStrength) ==
                  offsetof(PipelineParameters, ssaoEffectRadius) + 8 * sizeof(float),
              "the occlusion values are consecutive");

} // namespace

void PipelineParameterIO::gather(PipelineParameters& out) const
{
    // Reset first, so a routine the pipeline lacks leaves its keys at the initialisers.
    out = PipelineParameters{};
    // Copies the routine's whole SsaoParameters block over the nine consecutive ssao fields,
    // starting at ssaoEffectRadius.
    if (auto* ao = find<AdaptiveScreenSpaceAmbientOcclusionRoutine>(
            pipeline, "AdaptiveScreenSpaceAmbientOcclusionRoutine"))
        std::memcpy(&out.ssaoEffectRadius, &ao->ssaoParameters, sizeof(SsaoParameters));
    if (auto* bloom = find<BloomRoutine>(pipeline, "BloomRoutine"))
    {
        out.bloomBlendRatio = bloom->blendRatio;
        out.bloomLuminanceGate[0] = bloom->luminanceGate[0];
        out.bloomLuminanceGate[1] = bloom->luminanceGate[1];
    }
    if (auto* rays = find<ScreenSpaceLightRaysRoutine>(pipeline, "ScreenSpaceLightRaysRoutine"))
    {
        // The routine reports a bool, which is stored as the 0/1 flag slot.
        bool direction = false;
        rays->getLightPosDir(out.lightRayPosDir, direction);
        out.lightRayIsDirection = direction ? 1u : 0u;
        // The routine's unsigned count is narrowed to the record's signed slot.
        out.lightRaySampleCount = static_cast<int32_t>(rays->getSampleCount());
        out.lightRaySampleDensity = rays->getSampleDensity();
        out.lightRaySampleWeight = rays->getSampleWeight();
        out.lightRayDistanceDecay = rays->getDistanceDecay();
        out.lightRayExposure = rays->getExposure();
    }
    if (auto* dof = find<DepthOfFieldRoutine>(pipeline, "DepthOfFieldRoutine"))
    {
        dof->getFarRange(out.dofFarRange[0], out.dofFarRange[1]);
        dof->getNearRange(out.dofNearRange[0], out.dofNearRange[1]);
        out.dofMaxFarCoC = dof->getMaxFarCoC();
        out.dofMaxNearCoC = dof->getMaxNearCoC();
        out.dofBokehCorners = static_cast<int32_t>(dof->getBokehCorners());
    }
    if (auto* tonemap = find<TonemapRoutine>(pipeline, "TonemapRoutine"))
    {
        out.tonemapAutoExposureRatio = tonemap->autoExposureRatio;
        out.tonemapLuminanceKey = tonemap->luminanceKey;
        out.tonemapWhiteScale = tonemap->whiteScale;
        out.tonemapShoulderStrength = tonemap->shoulderStrength;
        out.tonemapLinearStrength = tonemap->linearStrength;
        out.tonemapLinearAngle = tonemap->linearAngle;
        out.tonemapToeStrength = tonemap->toeStrength;
        out.tonemapToeNumerator = tonemap->toeNumerator;
        out.tonemapToeDenominator = tonemap->toeDenominator;
    }
    if (auto* vignette = find<VignetteRoutine>(pipeline, "VignetteRoutine"))
        out.vignetteIntensity = vignette->getIntensity();
    if (auto* cmaa = find<ConservativeMorphologicalAARoutine>(pipeline, "ConservativeMorphologicalAARoutine"))
        cmaa->getParameters(out.cmaaLumaWeights, out.cmaaColorThreshold, out.cmaaNonDominantEdgeRemoval);
}

// Linear strcmp search over the 36 keys. An unknown or misspelt key gets a zero range with
// sizesWork false.
ParameterRange PipelineParameterIO::rangeOf(const char* key)
{
    for (const ParameterField& field : kFields)
        if (std::strcmp(field.key, key) == 0)
            return field.range;
    return ParameterRange{};
}

// Flags are skipped; an Integer has one element, and Number and Array slots are clamped element by
// element.
void PipelineParameterIO::clampToRanges(PipelineParameters& parameters)
{
    for (const ParameterField& field : kFields)
    {
        if (field.kind == FieldKind::Integer)
            clampElement(*fieldAt<int32_t>(parameters, field), field, 0);
        else if (field.kind != FieldKind::Flag)
            for (size_t i = 0; i < field.count; ++i)
                clampElement(fieldAt<float>(parameters, field)[i], field, i);
    }
}

void PipelineParameterIO::apply(const PipelineParameters& unclamped) const
{
    // Clamps a copy, so the caller's record keeps its out-of-range values; each is still logged.
    PipelineParameters in = unclamped;
    clampToRanges(in);
    if (auto* ao = find<AdaptiveScreenSpaceAmbientOcclusionRoutine>(
            pipeline, "AdaptiveScreenSpaceAmbientOcclusionRoutine"))
        std::memcpy(static_cast<void*>(&ao->ssaoParameters), &in.ssaoEffectRadius, sizeof(SsaoParameters));
    if (auto* bloom = find<BloomRoutine>(pipeline, "BloomRoutine"))
    {
        bloom->blendRatio = in.bloomBlendRatio;
        bloom->setLuminanceGate(in.bloomLuminanceGate);
    }
    if (auto* rays = find<ScreenSpaceLightRaysRoutine>(pipeline, "ScreenSpaceLightRaysRoutine"))
    {
        rays->setLightPosDir(in.lightRayPosDir, in.lightRayIsDirection != 0);
        // After the clamp the count lies in 0..1024, so the cast to unsigned keeps its value.
        rays->setSampleCount(static_cast<uint32_t>(in.lightRaySampleCount));
        rays->setSampleDensity(in.lightRaySampleDensity);
        rays->setSampleWeight(in.lightRaySampleWeight);
        rays->setDistanceDecay(in.lightRayDistanceDecay);
        rays->setExposure(in.lightRayExposure);
    }
    if (auto* dof = find<DepthOfFieldRoutine>(pipeline, "DepthOfFieldRoutine"))
    {
        dof->setFarRange(in.dofFarRange[0], in.dofFarRange[1]);
        dof->setNearRange(in.dofNearRange[0], in.dofNearRange[1]);
        dof->setMaxFarCoC(in.dofMaxFarCoC);
        dof->setMaxNearCoC(in.dofMaxNearCoC);
        dof->setBokehCorners(static_cast<uint32_t>(in.dofBokehCorners));
    }
    if (auto* tonemap = find<TonemapRoutine>(pipeline, "TonemapRoutine"))
    {
        tonemap->autoExposureRatio = in.tonemapAutoExposureRatio;
        tonemap->luminanceKey = in.tonemapLuminanceKey;
        tonemap->whiteScale = in.tonemapWhiteScale;
        tonemap->shoulderStrength = in.tonemapShoulderStrength;
        tonemap->linearStrength = in.tonemapLinearStrength;
        tonemap->linearAngle = in.tonemapLinearAngle;
        tonemap->toeStrength = in.tonemapToeStrength;
        tonemap->toeNumerator = in.tonemapToeNumerator;
        tonemap->toeDenominator = in.tonemapToeDenominator;
    }
    if (auto* vignette = find<VignetteRoutine>(pipeline, "VignetteRoutine"))
        vignette->setIntensity(in.vignetteIntensity);
    if (auto* cmaa = find<ConservativeMorphologicalAARoutine>(pipeline, "ConservativeMorphologicalAARoutine"))
        cmaa->setParameters(in.cmaaLumaWeights, in.cmaaColorThreshold, in.cmaaNonDominantEdgeRemoval);
}

void PipelineParameterIO::parse(const char* text, PipelineParameters& inOut)
{
    std::string error;
    // A null text is parsed as empty text.
    const json::Value document = json::parse(text ? text : "", &error);
    // Each key is read on its own, so a bad value under one key does not stop the others from
    // being read.
    for (const ParameterField& field : kFields)
        readField(json::member(document, field.key), field, inOut);
}

json::Value PipelineParameterIO::toJson(const PipelineParameters& parameters)
{
    json::Value object = json::Value::object();
    // Keys are written in table order, one per field.
    for (const ParameterField& field : kFields)
        object[field.key] = writeField(field, parameters);
    return object;
}

void PipelineParameterIO::saveFile(const char* path, const PipelineParameters& parameters)
{
    // A null path is ignored and nothing is written.
    if (!path)
        return;
    // Whole or not at all: a failed save keeps the earlier file.
    platform::writeFileAtomically(path, json::write(toJson(parameters)));
}

void PipelineParameterIO::loadFile(const char* path, PipelineParameters& inOut)
{
    if (!path)
        return;
    // Binary mode hands the bytes to the parser exactly as they are stored.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    // The whole file is read into one string, since parse needs the complete text.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    parse(text.c_str(), inOut);
    // parse itself does not clamp, so the clamp runs here. It also covers keys the file lacked,
    // which keep whatever inOut held.
    clampToRanges(inOut);
}

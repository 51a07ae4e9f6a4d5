// Parameter text is outside input: only known keys with the expected JSON type change the record.

#include "renderpipeline/PipelineParameterIO.h"

#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Each case starts from a record holding 5, 9 and {8, 8} and lists what should remain after parse.
// A number is truncated toward zero into the integer field (31.9 gives 31, -7.5 gives -7) and
// saturates at the int32 limit (1e12 gives INT32_MAX), so parse alone applies no range. A string
// where a number is expected leaves the field unchanged. So does a scalar or one-element array for
// a pair, or a pair with a string element. A longer array supplies its first two elements, and
// unknown keys, unterminated text, empty text and a non-object document change nothing.
TEST(PipelineParameterIO, TakesOnlyKnownKeysOfTheExpectedType)
{
    // One input text and the three fields it should leave behind.
    struct Case
    {
        const char* text;
        int32_t sampleCount;
        float vignette;
        float farRange[2];
    };
    const Case cases[] = {
        {R"({"lightRaySampleCount": 31.9, "vignetteIntensity": 0.25, "dofFarRange": [1, 2]})",
         31,
         0.25f,
         {1, 2}},
        {R"({"lightRaySampleCount": -7.5})", -7, 9.0f, {8, 8}},
        {R"({"lightRaySampleCount": 1e12})", INT32_MAX, 9.0f, {8, 8}},
        {R"({"lightRaySampleCount": "3", "vignetteIntensity": "0.5", "dofFarRange": 4})", 5, 9.0f, {8, 8}},
        {R"({"dofFarRange": [1]})", 5, 9.0f, {8, 8}},
        {R"({"dofFarRange": [1, "2"]})", 5, 9.0f, {8, 8}},
        {R"({"dofFarRange": [1, 2, 3], "unknownKey": 1})", 5, 9.0f, {1, 2}},
        {R"({"vignetteIntensity": 0.25)", 5, 9.0f, {8, 8}},
        {"", 5, 9.0f, {8, 8}},
        {"[1, 2]", 5, 9.0f, {8, 8}},
    };
    for (const Case& c : cases)
    {
        // Names the failing input in every expectation message below.
        SCOPED_TRACE(c.text);
        // Values no case writes on purpose, so a field parse leaves alone reads back as 5, 9 or 8;
        // the record's other fields are not checked.
        PipelineParameters p;
        p.lightRaySampleCount = 5;
        p.vignetteIntensity = 9.0f;
        p.dofFarRange[0] = p.dofFarRange[1] = 8.0f;
        // Static: parse is called without any pipeline instance.
        PipelineParameterIO::parse(c.text, p);
        EXPECT_EQ(p.lightRaySampleCount, c.sampleCount);
        EXPECT_EQ(p.vignetteIntensity, c.vignette);
        EXPECT_EQ(p.dofFarRange[0], c.farRange[0]);
        EXPECT_EQ(p.dofFarRange[1], c.farRange[1]);
    }
}

// Pipelines that are never built: their routine map is filled by hand.
class EmptyPipeline : public RenderPipelineBase
{
  public:
    // The base is given zeros, and build is left empty so the routines map holds only what a
    // subclass inserts.
    EmptyPipeline() : RenderPipelineBase(0, 0) {}
    void build() override {}
};

class DepthOfFieldPipeline : public EmptyPipeline
{
  public:
    // The constructor body runs after the member below is initialised, so its address is valid
    // here; the map holds a raw pointer to a member, so the routine lives exactly as long as the
    // pipeline.
    DepthOfFieldPipeline() { routines["DepthOfFieldRoutine"] = &routine; }
    DepthOfFieldRoutine routine{gfx::PixelFormat::R16G16B16A16Float, 5};
};

TEST(PipelineParameterIO, GathersDefaultsAndTheLiveValuesOfTheRoutinesItHolds)
{
    DepthOfFieldPipeline pipeline;
    pipeline.routine.setFarRange(10, 20);
    pipeline.routine.setMaxNearCoC(3);
    PipelineParameters p;
    p.ssaoEffectRadius = 7.0f;
    // No occlusion routine is held, so gather replaces the 7 with the occlusion default 0.5, while
    // the depth-of-field fields come from the live routine set just above.
    PipelineParameterIO(&pipeline).gather(p);
    EXPECT_EQ(p.ssaoEffectRadius, 0.5f);
    EXPECT_EQ(p.ssaoFadeOutTo, 300.0f);
    EXPECT_EQ(p.dofFarRange[1], 20.0f);
    EXPECT_EQ(p.dofMaxNearCoC, 3.0f);

    // Fields changed after gather must reach the routine's own getters through apply.
    p.dofNearRange[0] = -4.0f;
    p.dofMaxFarCoC = 6.0f;
    PipelineParameterIO(&pipeline).apply(p);
    float first = 0, second = 0;
    pipeline.routine.getNearRange(first, second);
    EXPECT_EQ(first, -4.0f);
    EXPECT_EQ(pipeline.routine.getMaxFarCoC(), 6.0f);

    // A pipeline without the routine: nothing to read or write.
    EmptyPipeline empty;
    // Without a depth-of-field routine its fields gather as 0.
    PipelineParameters defaults;
    PipelineParameterIO(&empty).gather(defaults);
    EXPECT_EQ(defaults.dofFarRange[1], 0.0f);
    // Apply of a full record with nothing to write to must simply return.
    PipelineParameterIO(&empty).apply(p);
}

// Every routine the file reaches, filled in by hand as a built high-end pipeline holds them.
class AllRoutinesPipeline : public EmptyPipeline
{
  public:
    AllRoutinesPipeline()
    {
        // Each routine is keyed by its own getName result.
        RenderRoutine* all[] = {&ao, &bloom, &rays, &dof, &tonemap, &vignette, &cmaa};
        for (RenderRoutine* routine : all)
            routines[routine->getName()] = routine;
    }
    // Declared after the constructor but initialised before its body runs, so the array above
    // points at live objects.
    AdaptiveScreenSpaceAmbientOcclusionRoutine ao{41, true, 2};
    BloomRoutine bloom{false, 41};
    ScreenSpaceLightRaysRoutine rays{41, 1};
    DepthOfFieldRoutine dof{41, 5};
    TonemapRoutine tonemap{94, false, LuminanceSize{1, 1}};
    VignetteRoutine vignette{94};
    ConservativeMorphologicalAARoutine cmaa{94, false};
};

// A record whose 32-bit slots all hold the float the function gives for the slot's index; the integer
// fields hold its bits until the caller sets them.
template <typename Value> PipelineParameters everySlot(Value value)
{
    // One float per 4 bytes of the record; std::bit_cast only compiles when both types have the
    // same size, so the record must be a whole number of 4-byte slots.
    std::array<float, sizeof(PipelineParameters) / sizeof(float)> slots;
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = value(i);
    // The float bits land slot by slot in the record, so integer and flag fields receive float bit
    // patterns.
    return std::bit_cast<PipelineParameters>(slots);
}

// Distinct values in every slot, none of them exact in binary, so that a crossed field shows.
PipelineParameters distinctParameters()
{
    // Slot i holds 0.1 + 1.37 i: slot 0 is 0.1, slot 1 about 1.47, slot 2 about 2.84, all
    // distinct.
    PipelineParameters p = everySlot([](size_t i) { return 0.1f + 1.37f * static_cast<float>(i); });
    // Float bits would read as huge integers in these fields, so they get ordinary values instead.
    p.lightRayIsDirection = 1;
    p.lightRaySampleCount = 23;
    p.dofBokehCorners = 6;
    p.bloomLuminanceGate[0] = 0.3f; // a gate that opens upwards stays as given
    p.bloomLuminanceGate[1] = 0.7f;
    return p;
}

std::string readText(const std::string& path)
{
    // Binary mode keeps the text byte for byte; a missing file yields an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class ParameterFileTest : public ::testing::Test
{
  protected:
    // Removes the folder and everything saved into it after each test.
    ~ParameterFileTest() override { std::filesystem::remove_all(folder); }
    // Named after the process id, so test processes running at once use separate folders.
    std::string folder = (std::filesystem::temp_directory_path() /
                          ("corvane-parameters-" + std::to_string(::getpid())))
                             .string();
    // The comma operator creates the folder while this member is initialised; folder is declared
    // first, so it is already set, and every test starts with the folder present.
    std::string path = (std::filesystem::create_directories(folder), folder + "/pipeline_parameters.json");
};

TEST_F(ParameterFileTest, SaveLoadAndApplyReproduceEveryValueExactly)
{
    const PipelineParameters distinct = distinctParameters();
    AllRoutinesPipeline source;
    // Apply then gather must give back the exact bytes, so every field reaches some routine and
    // comes back unchanged, and no two fields share a destination.
    PipelineParameterIO(&source).apply(distinct);
    PipelineParameters saved;
    PipelineParameterIO(&source).gather(saved);
    EXPECT_EQ(std::memcmp(&saved, &distinct, sizeof saved), 0) << "apply then gather";

    PipelineParameterIO::saveFile(path.c_str(), saved);
    AllRoutinesPipeline target;
    PipelineParameters loaded;
    // The target's own values come first, so the file must supply every field for the comparison
    // to hold.
    PipelineParameterIO(&target).gather(loaded);
    PipelineParameterIO::loadFile(path.c_str(), loaded);
    // On failure the saved text is printed.
    EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof saved), 0) << readText(path);
    PipelineParameterIO(&target).apply(loaded);
    PipelineParameters live;
    // The loaded record, applied to a fresh pipeline and gathered again, must still match byte for
    // byte.
    PipelineParameterIO(&target).gather(live);
    EXPECT_EQ(std::memcmp(&live, &saved, sizeof saved), 0);
}

TEST_F(ParameterFileTest, FileListsTheKeysInByteOrderOnOneLine)
{
    AllRoutinesPipeline pipeline;
    // Live values whose written form the expectations below spell out.
    pipeline.bloom.blendRatio = 0.3f;
    pipeline.vignette.setIntensity(0.5f);
    pipeline.rays.setSampleCount(64);
    PipelineParameters p;
    PipelineParameterIO(&pipeline).gather(p);
    PipelineParameterIO::saveFile(path.c_str(), p);
    const std::string text = readText(path);

    // rfind starting at position 0 can only match at the start, so this is a prefix check. Floats
    // are written with enough digits to read back exactly: 0.3f prints as 0.30000001192092896.
    EXPECT_EQ(text.rfind("{\"bloomBlendRatio\": 0.30000001192092896, \"bloomLuminanceGate\": [1, 1.1000000238418579], "
                         "\"cmaaColorThreshold\": ",
                         0),
              0u)
        << text;
    // Flags are written as true or false, integers without a fraction.
    EXPECT_NE(text.find("\"lightRayIsDirection\": true, \"lightRayPosDir\": [0, 0, -1], \"lightRaySampleCount\": 64, "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"dofBokehCorners\": 5, "), std::string::npos) << text;
    const std::string tail = "\"vignetteIntensity\": 0.5}";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The whole document is on one line.
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // Every key once, in ascending byte order.
    const json::Value document = json::parse(text, nullptr);
    ASSERT_TRUE(document.is_object());
    // 36 keys, the same count the range test below expects.
    EXPECT_EQ(document.size(), 36u);
    std::string previous;
    size_t position = 0;
    // In the parsed object's iteration order, each key must compare greater than the previous one
    // and appear in the text at or after the previous key's position, so text order and byte order
    // agree and no key repeats.
    for (const auto& [key, value] : document.items())
    {
        const size_t at = text.find("\"" + key + "\": ", position);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_LT(previous, key);
        previous = key;
        position = at;
    }
}

TEST_F(ParameterFileTest, MissingOrUnwritableFileChangesNothing)
{
    const PipelineParameters distinct = distinctParameters();
    PipelineParameters p = distinct;
    // A file that does not exist leaves every byte of the record as it was.
    PipelineParameterIO::loadFile((folder + "/absent.json").c_str(), p);
    EXPECT_EQ(std::memcmp(&p, &distinct, sizeof p), 0);

    // A valid file at path, which the failed saves below must leave in place.
    std::ofstream(path) << "{\"vignetteIntensity\": 2}";
    // A target below a regular file cannot be created; the call must return without throwing.
    PipelineParameterIO::saveFile((path + "/not-a-folder/file.json").c_str(), p);
    PipelineParameterIO::saveFile(folder.c_str(), p); // a folder is not replaced
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The earlier file is still there and its one key is applied, so vignetteIntensity becomes 2.
    PipelineParameterIO::loadFile(path.c_str(), p);
    EXPECT_EQ(p.vignetteIntensity, 2.0f);
}

// Whether every value of the record lies in its key's range: a value that sizes work on the GPU
// within the overlay's slider range, any other finite. Empty when all do, else the keys that do not.
std::string keysOutOfRange(const PipelineParameters& p)
{
    std::string outside;
    // toJson gives the record as key-value pairs, so every field is checked under its file key.
    const json::Value values = PipelineParameterIO::toJson(p);
    for (const auto& [key, value] : values.items())
    {
        const ParameterRange range = PipelineParameterIO::rangeOf(key.c_str());
        // A scalar is wrapped in a one-element array, so pairs, triples and single values pass
        // through the same loop.
        const json::Value elements = value.is_array() ? value : json::Value::array({value});
        for (const json::Value& element : elements)
        {
            // Flags have no range.
            if (element.is_boolean())
                continue;
            const double number = element.get<double>();
            // With a maximum of 1024, a sample count of 2000 yields "lightRaySampleCount=2000 ";
            // keys that size no work fail only on NaN or infinity.
            const bool inRange = range.sizesWork ? number >= range.minimum && number <= range.maximum
                                                 : std::isfinite(number);
            if (!inRange)
                outside += key + "=" + element.dump() + " ";
        }
    }
    return outside;
}

// A hand-edited file once set a sample count of 1e12, and apply turned -1 into 4294967295: the rays
// shader looped that many taps a pixel and hung the device.
TEST_F(ParameterFileTest, HugeNegativeAndNaNValuesOfEveryKeyEndInRange)
{
    // A default record serves only to list the keys and the shape of each value.
    const json::Value keys = PipelineParameterIO::toJson(PipelineParameters{});
    ASSERT_EQ(keys.size(), 36u);
    size_t sizingKeys = 0;
    for (const auto& [key, value] : keys.items())
    {
        if (value.is_boolean())
            continue;
        const ParameterRange range = PipelineParameterIO::rangeOf(key.c_str());
        // Every non-flag key must have a non-empty range.
        EXPECT_LT(range.minimum, range.maximum) << key;
        sizingKeys += range.sizesWork ? 1 : 0;
        // Each extreme goes into every element of the key, one key per file.
        for (const double number : {1e300, 1e12, -1.0, -1e300})
        {
            json::Value document = json::Value::object();
            document[key] = value.is_array() ? json::Value(std::vector<double>(value.size(), number))
                                             : json::Value(number);
            // trunc replaces the previous case's file.
            std::ofstream(path, std::ios::trunc) << json::write(document);
            // Fields absent from the file keep the record's defaults, which must also lie in
            // range.
            PipelineParameters loaded;
            PipelineParameterIO::loadFile(path.c_str(), loaded);
            EXPECT_EQ(keysOutOfRange(loaded), "") << "loaded " << json::write(document);
        }
    }
    // Only one key is bounded to the slider range; the rest need only be finite.
    EXPECT_EQ(sizingKeys, 1u) << "the rays' sample count";
    EXPECT_TRUE(PipelineParameterIO::rangeOf("lightRaySampleCount").sizesWork);

    // Records the file never held, straight into apply: every float NaN, the integers at their limits.
    for (const int32_t integer : {INT32_MIN, -1, INT32_MAX})
    {
        // NaN in every float slot, with the flag set to a plain 1 as in distinctParameters.
        PipelineParameters p = everySlot([](size_t) { return std::numeric_limits<float>::quiet_NaN(); });
        p.lightRayIsDirection = 1;
        p.lightRaySampleCount = integer;
        p.dofBokehCorners = integer;
        AllRoutinesPipeline pipeline;
        PipelineParameterIO(&pipeline).apply(p);
        // Apply must cap what reaches the routine even for records that never passed through
        // loadFile.
        EXPECT_LE(pipeline.rays.getSampleCount(), 1024u) << integer;
        PipelineParameters live;
        // Gathering back after apply checks every field the routines now hold.
        PipelineParameterIO(&pipeline).gather(live);
        EXPECT_EQ(keysOutOfRange(live), "") << integer;
    }
}

TEST_F(ParameterFileTest, AValueOutsideItsRangeIsLoggedOnceWithItsKeyAndTheValueUsed)
{
    // One out-of-range key and one in-range key.
    std::ofstream(path) << R"({"lightRaySampleCount": 1e12, "vignetteIntensity": 0.25})";
    AllRoutinesPipeline pipeline;
    PipelineParameters p;
    // gtest captures stdout, where the warning is printed.
    testing::internal::CaptureStdout();
    PipelineParameterIO::loadFile(path.c_str(), p);
    PipelineParameterIO(&pipeline).apply(p);
    const std::string log = testing::internal::GetCapturedStdout();
    // loadFile clamps, unlike parse in the first test, which kept INT32_MAX.
    EXPECT_EQ(p.lightRaySampleCount, 1024);
    EXPECT_EQ(pipeline.rays.getSampleCount(), 1024u);
    const std::string line = "[WARNING] Pipeline parameter \"lightRaySampleCount\" is out of range; 1024 is used";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    // A second search from just past the first match must fail: one warning across load and apply
    // together.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    // In-range keys are not mentioned.
    EXPECT_EQ(log.find("vignetteIntensity"), std::string::npos) << log;

    testing::internal::CaptureStdout();
    // Set directly, bypassing loadFile: apply clamps it to the lower end 0 and warns itself.
    p.lightRaySampleCount = -1;
    PipelineParameterIO(&pipeline).apply(p);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "[WARNING] Pipeline parameter \"lightRaySampleCount\" is out of range; 0 is used"),
              std::string::npos);
    EXPECT_EQ(pipeline.rays.getSampleCount(), 0u);
}

TEST(PipelineParameterIO, GatherWithoutOcclusionDepthOfFieldOrAntiAliasingGivesTheirDefaults)
{
    // The low-end chain's post-processing routines.
    class LowEndRoutines : public EmptyPipeline
    {
      public:
        LowEndRoutines()
        {
            RenderRoutine* all[] = {&bloom, &rays, &tonemap, &vignette};
            for (RenderRoutine* routine : all)
                routines[routine->getName()] = routine;
        }
        BloomRoutine bloom{false, 41};
        ScreenSpaceLightRaysRoutine rays{41, 3};
        TonemapRoutine tonemap{94, false, LuminanceSize{1, 1}};
        VignetteRoutine vignette{94};
    } pipeline;
    pipeline.vignette.setIntensity(0.5f);
    // Starting from distinct values, any field whose routine is missing must come back as its
    // default, not the stale value.
    PipelineParameters p = distinctParameters();
    PipelineParameterIO(&pipeline).gather(p);
    // The nine occlusion fields from ssaoEffectRadius on; memcmp reads them as one run of floats,
    // so they must be adjacent in declaration order. 0.5 and 300 match the defaults checked in the
    // first gather test.
    const float occlusion[9] = {0.5f, 1.0f, 1.5f, 0.98f, 300.0f, 50.0f, 0.15f, 0.98f, 0.5f};
    EXPECT_EQ(std::memcmp(&p.ssaoEffectRadius, occlusion, sizeof occlusion), 0);
    // Depth-of-field and anti-aliasing fields with no routine gather as 0.
    EXPECT_EQ(p.dofFarRange[0], 0.0f);
    EXPECT_EQ(p.dofMaxNearCoC, 0.0f);
    EXPECT_EQ(p.dofBokehCorners, 0);
    EXPECT_EQ(p.cmaaLumaWeights[2], 0.0f);
    EXPECT_EQ(p.cmaaNonDominantEdgeRemoval, 0.0f);
    EXPECT_EQ(p.vignetteIntensity, 0.5f);
    // The tonemap value comes from the live routine, not a default.
    EXPECT_EQ(p.tonemapLuminanceKey, pipeline.tonemap.luminanceKey);
}

} // namespace

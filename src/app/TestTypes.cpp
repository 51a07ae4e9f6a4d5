/*
 * Turns the store's "TestType" into the settings it implies, writing them into the configuration
 * store. applyTestType dispatches on the type. An empty type changes nothing, "Custom" only turns
 * on benchmark mode, and the three official names fix render resolution and pipeline and force one
 * measured loop. Any other name becomes an unmeasured demo run with no report path. A measured run
 * without a "ReportPath" gets one from makeDefaultReportPath, which first checks that the pipeline
 * name can stand in a file name. applyExperienceResolution is a separate, later step, made once
 * the real window size is known.
 */
#include "app/TestTypes.h"

#include "app/ConfigVariableStore.h"
#include "app/Logger.h"
#include "app/Paths.h"
#include "app/ResultFile.h"
#include "app/ScreenSize.h"

#include <set>

namespace
{
// The primary screen's size; before the window exists this asks the window system directly, and
// without a screen the window's own "Resolution" stands in.
Int2 nativeResolution(const ConfigVariableStore& store)
{
    // When there is neither a screen nor a "Resolution" entry, 1280x720 is used.
    Int2 size;
    if (primaryScreenSize(size.x, size.y))
        return size;
    return store.valueOr("Resolution", Int2{1280, 720});
}

bool reportPathEmpty(const ConfigVariableStore& store)
{
    return store.valueOr<std::string>("ReportPath", "").empty();
}

// Shared ending of every official preset. LoopCount is set to 1 before the report path is made, so
// the default name carries no per-loop placeholder. A non-empty ReportPath already in the store is
// kept as given.
bool officialTail(ConfigVariableStore& store)
{
    store.add<bool>("BenchmarkMode", true);
    store.add<int32_t>("LoopCount", 1);
    return !reportPathEmpty(store) || makeDefaultReportPath(store);
}
} // namespace

bool isOfficialTestType(const std::string& name)
{
    static const std::set<std::string> official = {"OfficialMedium", "OfficialHigh", "OfficialNative"};
    return official.count(name) > 0;
}

bool applyOfficialPreset(ConfigVariableStore& store, const std::string& name)
{
    // Names outside the three official ones return true and leave the store untouched.
    if (name == "OfficialMedium")
    {
        store.add<Int2>("RenderResolution", Int2{1920, 1080});
        store.add<std::string>("RenderPipeline", "lowend");
    }
    else if (name == "OfficialHigh")
    {
        store.add<Int2>("RenderResolution", Int2{3840, 2160});
        store.add<std::string>("RenderPipeline", "highend");
    }
    else if (name == "OfficialNative")
    {
        store.add<Int2>("RenderResolution", nativeResolution(store));
        store.add<std::string>("RenderPipeline", "lowend");
    }
    else
        return true;
    return officialTail(store);
}

void applyExperiencePreset(ConfigVariableStore& store, const std::string& name)
{
    // Only "ExperienceHigh" picks the highend pipeline; any other name that reaches this preset
    // gets lowend.
    store.add<std::string>("RenderPipeline", name == "ExperienceHigh" ? "highend" : "lowend");
    store.add<bool>("DemoMode", true);
    store.add<int32_t>("LoopCount", 1);
    store.add<bool>("BenchmarkMode", false);
    // Clears any ReportPath already set, including one given by the user, so the demo run has no
    // result path.
    store.add<std::string>("ReportPath", "");
}

bool applyCustomPreset(ConfigVariableStore& store)
{
    // Custom keeps the user's own resolution, pipeline and LoopCount. The report name is made from
    // whatever LoopCount holds at this point, and a missing one counts as more than one loop.
    store.add<bool>("BenchmarkMode", true);
    return !reportPathEmpty(store) || makeDefaultReportPath(store);
}

bool applyTestType(ConfigVariableStore& store)
{
    // The checks run in this order, so "Custom" never reaches the official lookup and every
    // unknown name falls through to the experience preset.
    const std::string type = store.valueOr<std::string>("TestType", "");
    if (type.empty())
        return true;
    if (type == "Custom")
        return applyCustomPreset(store);
    if (isOfficialTestType(type))
        return applyOfficialPreset(store, type);
    applyExperiencePreset(store, type);
    return true;
}

void applyExperienceResolution(ConfigVariableStore& store, uint64_t width, uint64_t height)
{
    const std::string type = store.valueOr<std::string>("TestType", "");
    if (type != "ExperienceHigh" && type != "ExperienceMedium")
        return;
    const Int2 size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    store.add<Int2>("RenderResolution", size);
    store.add<Int2>("Resolution", size);
}

bool makeDefaultReportPath(ConfigVariableStore& store)
{
    const std::string pipeline = store.valueOr<std::string>("RenderPipeline", "");
    // The pipeline name is checked before anything is registered, so a refusal leaves ReportPath
    // unset.
    if (const std::string refusal = fileNamePartRefusal(pipeline, kLongestPipelineInReportName);
        !refusal.empty())
    {
        Logger::instance().log(
            LogLevel::FatalError, 2048,
            "RenderPipeline \"%s\" cannot name the result file "
            "results/<RenderPipeline>_<time>.json: %s. Give RenderPipeline highend, lowend "
            "or directionalLightOnly, or a ReportPath.",
            pipeline.c_str(), refusal.c_str());
        return false;
    }
    // A run of several loops writes one file a loop, each named by its loop (0, 1, ...).
    const bool oneLoop = store.valueOr<int32_t>("LoopCount", -1) == 1;
    const std::string name = pipeline + "_" + formatTimestamp() + (oneLoop ? "" : "_${LOOP_COUNT}") + ".json";
    const std::string folder = makeResultsFolder("results");
    store.add<std::string>("ReportPath", folder + "/" + name);
    return true;
}

// The tests run in a fixed order and the first one that fails is reported. Length counts bytes, so
// a multi-byte UTF-8 name can be refused below its character count. Bytes of 0x80 and above pass,
// because the control test looks at the unsigned value. For example, "low/end" gives "it holds a
// '/'".
std::string fileNamePartRefusal(const std::string& text, size_t longest)
{
    if (text.empty())
        return "it is empty";
    if (text.size() > longest)
        return "it is longer than " + std::to_string(longest) + " bytes";
    for (const char ch : text)
    {
        if (ch == '/')
            return "it holds a '/'";
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return "it holds a control character";
    }
    return "";
}

std::string makeResultsFolder(const std::string& name)
{
    const std::string folder = ts::makeExternalPath(name);
    createFolderBeforeFirstResult(folder);
    return folder;
}

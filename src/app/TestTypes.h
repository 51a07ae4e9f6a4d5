#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ConfigVariableStore;

// The presets return false when the default report path cannot be made (makeDefaultReportPath).

// The official test types: fixed render resolution and pipeline, one measured loop.
bool isOfficialTestType(const std::string& name);
bool applyOfficialPreset(ConfigVariableStore& store, const std::string& name);
// Every other non-empty test type except "Custom": an unmeasured demo run.
void applyExperiencePreset(ConfigVariableStore& store, const std::string& name);
bool applyCustomPreset(ConfigVariableStore& store);
// Applies the preset of the store's "TestType" (none when it is empty).
bool applyTestType(ConfigVariableStore& store);

// In fullscreen experience runs the render and window resolutions become the real window size.
void applyExperienceResolution(ConfigVariableStore& store, uint64_t width, uint64_t height);

// "results/<RenderPipeline>_<local time>.json", registered as "ReportPath"; a run of other than one
// loop gets "results/<RenderPipeline>_<local time>_${LOOP_COUNT}.json", one file a loop. False, after
// a FatalError line and with nothing registered, when "RenderPipeline" cannot stand in a file name
// (fileNamePartRefusal): the run would write elsewhere than "results" or fail after all its loops.
bool makeDefaultReportPath(ConfigVariableStore& store);

// The longest "RenderPipeline" in a default report path: with the rest of the name (time, loop, a
// "-<n>" for a taken name, ".json") it stays within the 255 bytes of a Linux file name.
constexpr size_t kLongestPipelineInReportName = 200;

// Why the text cannot stand in a file name ("it holds a '/'", ...); empty when it can. A name holds
// 1 to `longest` bytes, no '/' and no control character.
std::string fileNamePartRefusal(const std::string& text, size_t longest);
// The folder's path; the folder itself is made when the first result file is written, so a start
// that fails leaves nothing behind.
std::string makeResultsFolder(const std::string& name);

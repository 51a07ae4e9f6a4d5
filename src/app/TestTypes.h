#pragma once

#include <cstdint>
#include <string>

class ConfigVariableStore;

// The official test types: fixed render resolution and pipeline, one measured loop.
bool isOfficialTestType(const std::string& name);
void applyOfficialPreset(ConfigVariableStore& store, const std::string& name);
// Every other non-empty test type except "Custom": an unmeasured demo run.
void applyExperiencePreset(ConfigVariableStore& store, const std::string& name);
void applyCustomPreset(ConfigVariableStore& store);
// Applies the preset of the store's "TestType" (none when it is empty).
void applyTestType(ConfigVariableStore& store);

// In fullscreen experience runs the render and window resolutions become the real window size.
void applyExperienceResolution(ConfigVariableStore& store, uint64_t width, uint64_t height);

// "results/<RenderPipeline>_<local time>.json", registered as "ReportPath"; a run of other than one
// loop gets "results/<RenderPipeline>_<local time>_${LOOP_COUNT}.json", one file a loop.
void makeDefaultReportPath(ConfigVariableStore& store);
// The folder's path; the folder itself is made when the first result file is written, so a start
// that fails leaves nothing behind.
std::string makeResultsFolder(const std::string& name);

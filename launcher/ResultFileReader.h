#pragma once

#include "launcher/ResultEntry.h"

#include "json/Json.h"
#include <string>

namespace CorvaneLauncher
{

// The launcher's own reader of the runners' result files. It shares nothing with the runners' writer
// but the JSON helper, so that a change on either side shows in the round-trip test.
//
// A file that cannot be read, is empty or is not JSON still gives an entry (with empty fields), so
// the history lists it and the user can delete it. So does a damaged file: one whose frame times or
// score no run can produce (a frame time below zero or above an hour, a score that is not a whole
// number from 0 to 2^31 - 1).
ResultEntry readResultFile(const std::string& path);

// The section readers: each fills only its own fields of the entry.
void readResultSection(const json::Value& document, ResultEntry& entry);
void readHardwareSection(const json::Value& document, ResultEntry& entry);
void readConfigurationSection(const json::Value& document, ResultEntry& entry);
void readFramesSection(const json::Value& document, ResultEntry& entry);
void readSoftwareSection(const json::Value& document, ResultEntry& entry);

} // namespace CorvaneLauncher

#pragma once

#include <string>

namespace CorvaneLauncher
{

// The launcher's console log: "LOG MESSAGE: " lines on standard output, "LOG ERROR MESSAGE: " lines
// on standard error, each flushed at once.
void logMessage(const std::string& text, bool isError = false);

} // namespace CorvaneLauncher

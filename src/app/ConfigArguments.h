#pragma once

#include "app/ConfigVariableStore.h"

#include <cstddef>
#include <string>
#include <vector>

// Settings from the "config" file and the command line: a flat list of tokens, each setting name
// (leading '-' removed, any case) followed by the value token(s) its type reads. A value that cannot
// be read gets a Warning naming the setting and the value it keeps.

using ConfigTokens = std::vector<std::string>;

// A "config" file holds a few dozen settings; anything larger than this is no settings file.
constexpr size_t kLargestConfigFile = 1024 * 1024;

// A missing or unreadable file is skipped without a message; a path that names no regular file (a
// FIFO, a device, a folder) or a file larger than kLargestConfigFile is skipped with a Warning, and
// nothing of it is applied. Returns true.
bool loadConfigFile(const std::string& path, ConfigVariableStore& store);
// Applies argv[1] to argv[argc-1] (argv[0], the program's path, is no setting). Returns true.
bool parseCommandLine(int argc, const char* const* argv, ConfigVariableStore& store);
bool applyArguments(const ConfigTokens& tokens, ConfigVariableStore& store);

// Splits "config" file text into tokens: words at whitespace; a word starting with "#" or "//"
// ends its line.
ConfigTokens splitConfigText(const std::string& text);

// Reads the value of a String setting starting at tokens[index]; a value opened by '"' may span
// several tokens. Returns the tokens consumed, 0 when there is none or the quote is never closed.
size_t readStringValue(const ConfigTokens& tokens, size_t index, std::string& out);

// Replaces "${EXTERNAL_PATH}/x", "${ASSETS_PATH}/x" and "${INTERNAL_PATH}/x" with the real path of x.
void expandPaths(std::string& text);

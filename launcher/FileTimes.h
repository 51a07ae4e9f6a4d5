#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>

namespace CorvaneLauncher
{

// A file's last modification time as the file system keeps it (seconds and nanoseconds).
struct FileTime
{
    int64_t seconds = 0;
    int64_t nanoseconds = 0;

    auto operator<=>(const FileTime&) const = default;
};

// The modification time of the path (following links), or zero when it does not exist.
FileTime lastWriteTime(const std::string& path);

// The name (without folder) of the newest regular file of the folder whose name contains the
// extension anywhere; empty when there is none or the folder does not exist. Of files with the same
// time the first listed wins.
std::string newestFileWithExtension(const std::string& folder, const std::string& extension);

// Every regular file of the folder whose name contains the extension, oldest first; files with the
// same time stay in the order the folder lists them.
std::multimap<FileTime, std::string> listFilesByTime(const std::string& folder, const std::string& extension);

// Every regular file of the folder whose name contains the extension, by file stem (the name without
// its last extension; a later file with the same stem wins).
std::map<std::string, std::string> listFilesByStem(const std::string& folder, const std::string& extension);

} // namespace CorvaneLauncher

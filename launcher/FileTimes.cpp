/*
 * Lists a folder's regular files whose names contain a given text and reports their modification
 * times. A private walker hands each match to one of three users: the newest-file search, the
 * time-ordered multimap or the stem-keyed map. Every call uses error codes, so a missing or
 * unreadable folder yields nothing instead of throwing.
 */
#include "launcher/FileTimes.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>

namespace CorvaneLauncher
{

namespace
{

// Calls visit(name, path) for every regular file of the folder whose name contains the extension,
// in the order the folder lists them. A missing folder has none.
void forEachMatchingFile(const std::string& folder, const std::string& extension,
                         const std::function<void(const std::string&, const std::string&)>& visit)
{
    std::error_code error;
    // A failed open or a failed step sets error and ends the loop; files already visited stay
    // visited.
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        std::error_code statusError;
        // An entry whose type cannot be read counts as not regular and is skipped.
        if (!entries->is_regular_file(statusError))
            continue;
        const std::string name = entries->path().filename().string();
        // This tests "contains", not "ends with": with ".png", both "a.png" and "a.png.bak" match.
        if (name.find(extension) != std::string::npos)
            visit(name, entries->path().string());
    }
}

} // namespace

FileTime lastWriteTime(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return {};
    return {static_cast<int64_t>(status.st_mtim.tv_sec), static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

std::string newestFileWithExtension(const std::string& folder, const std::string& extension)
{
    FileTime best;
    std::string newest;
    forEachMatchingFile(folder, extension, [&](const std::string& name, const std::string& path) {
        const FileTime time = lastWriteTime(path);
        // The comparison is strictly greater, so the first of equal times wins. A file that stat
        // cannot read (time zero) is never chosen.
        if (time > best)
        {
            best = time;
            newest = name;
        }
    });
    return newest;
}

std::multimap<FileTime, std::string> listFilesByTime(const std::string& folder, const std::string& extension)
{
    std::multimap<FileTime, std::string> files;
    forEachMatchingFile(folder, extension, [&](const std::string&, const std::string& path) {
        files.emplace(lastWriteTime(path), path);
    });
    return files;
}

std::map<std::string, std::string> listFilesByStem(const std::string& folder, const std::string& extension)
{
    std::map<std::string, std::string> files;
    forEachMatchingFile(folder, extension, [&](const std::string&, const std::string& path) {
        files[std::filesystem::path(path).stem().string()] = path;
    });
    return files;
}

} // namespace CorvaneLauncher

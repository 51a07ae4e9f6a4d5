// The result history of LauncherModel: every result file of the results folder, oldest first.
#include "launcher/LauncherLog.h"
#include "launcher/LauncherModel.h"
#include "launcher/ResultFileReader.h"

#include <cstdio>
#include <sys/stat.h>

namespace CorvaneLauncher
{

namespace
{

// A name that stays inside the folder it is joined to.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool isRegularFile(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

void LauncherModel::setPopUpHandler(std::function<void(const std::string& message)> handler)
{
    popUpHandler = std::move(handler);
}

ResultHistory::iterator LauncherModel::findEntry(const std::string& path)
{
    for (auto entry = history.begin(); entry != history.end(); ++entry)
        if (entry->first.path == path)
            return entry;
    return history.end();
}

void LauncherModel::putResult(const std::string& path, FileTime modified, const ResultEntry& entry)
{
    // A file read again (rewritten by a later run) keeps one entry, at its new time.
    const auto previous = findEntry(path);
    if (previous != history.end())
        history.erase(previous);
    ResultEntry& stored = history[HistoryKey{modified, path}] = entry;
    // The row deletes by this name: it must be the file's even where the reader could not give it
    // (an empty file reads without one).
    stored.fileName = path.substr(path.rfind('/') + 1);
}

void LauncherModel::loadHistory()
{
    for (const auto& [modified, file] : listFilesByTime(resultsFolder, ".json"))
    {
        const std::string path = resultPath(file.substr(file.rfind('/') + 1));
        putResult(path, modified, readResultFile(path));
    }
}

std::string LauncherModel::getNewestHistoryPath() const
{
    return history.empty() ? std::string() : history.rbegin()->first.path;
}

ResultEntry* LauncherModel::findResult(const std::string& path)
{
    const auto entry = findEntry(path);
    return entry == history.end() ? nullptr : &entry->second;
}

std::string LauncherModel::findNewestResult()
{
    latestResultPath = getNewestHistoryPath();
    // The time the newest entry had when it was read: a run that rewrote that very file is new too.
    const FileTime previous = history.empty() ? FileTime{} : history.rbegin()->first.modified;
    const std::string name = newestFileWithExtension(resultsFolder, ".json");
    if (name.empty())
        return {};
    return lastWriteTime(resultPath(name)) > previous ? name : std::string();
}

bool LauncherModel::loadNewResult(const std::string& fileName)
{
    if (fileName.empty())
    {
        const std::string message = "Benchmark failed for an unknown reason!";
        if (popUpHandler)
            popUpHandler(message);
        else
            logMessage(message, true);
        return false;
    }
    const std::string path = resultPath(fileName);
    addResult(fileName, readResultFile(path));
    return true;
}

void LauncherModel::addResult(const std::string& fileName, const ResultEntry& entry)
{
    const std::string path = resultPath(fileName);
    struct stat status;
    if (fileName.empty() || stat(path.c_str(), &status) != 0)
        return;
    putResult(path, lastWriteTime(path), entry);
    newResult = true;
}

void LauncherModel::removeResult(const std::string& fileName)
{
    const std::string path = resultPath(fileName);
    const auto entry = findEntry(path);
    if (entry != history.end())
        history.erase(entry);
    // Only ever a result file itself: never a folder, a link, or anything outside the results folder.
    if (!isPlainFileName(fileName) || !isRegularFile(path) || std::remove(path.c_str()) != 0)
        logMessage("Failed to remove file.", true);
}

} // namespace CorvaneLauncher

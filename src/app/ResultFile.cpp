#include "app/ResultFile.h"

#include "app/Logger.h"
#include "platform/AtomicFile.h"

#include <cstring>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int loopCounter = 0;
int written = 0;
int failures = 0;
std::string pendingFolder;
// The report paths this process has written, each with the name its file got.
std::map<std::string, std::string> ownFiles;

void replaceFirst(std::string& text, const std::string& placeholder, const std::string& value)
{
    const size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
}

bool fail(const std::string& path, const char* step, int error)
{
    Logger::instance().log(LogLevel::Error, 2048, "Could not write the result file %s: %s: %s", path.c_str(),
                           step, std::strerror(error));
    ++failures;
    return false;
}
} // namespace

void expandReportPath(std::string& path)
{
    if (path.find("${LOOP_COUNT}") != std::string::npos)
        replaceFirst(path, "${LOOP_COUNT}", std::to_string(loopCounter++));
    if (path.find("${TIMESTAMP}") != std::string::npos)
        replaceFirst(path, "${TIMESTAMP}", formatTimestamp());
}

std::string formatTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char buffer[80] = {};
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d-%H_%M_%S", &local);
    return buffer;
}

void createFolderBeforeFirstResult(const std::string& folder)
{
    pendingFolder = folder;
}

bool writeResultFile(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    if (!pendingFolder.empty())
    {
        mkdir(pendingFolder.c_str(), 0777); // a failure shows in the write below
        pendingFolder.clear();
    }
    // A path written before in this run (one without placeholders, at every loop end) replaces that
    // run's own file; any other file there is left alone and the result takes the next free name.
    if (const auto own = ownFiles.find(path); own != ownFiles.end())
    {
        if (const platform::FileWriteError error = platform::writeFileAtomically(own->second, text, 0666))
            return fail(own->second, error.step, error.code);
    }
    else
    {
        std::string name;
        if (const platform::FileWriteError error = platform::writeNewFileAtomically(path, text, 0666, name))
            return fail(path, error.step, error.code);
        if (name != path)
            Logger::instance().log(
                LogLevel::Warning, 2048,
                "The result file %s exists already and is kept; this result is written to %s", path.c_str(),
                name.c_str());
        ownFiles.emplace(path, name);
    }
    ++written;
    return true;
}

int resultFilesWritten()
{
    return written;
}

int resultFileFailures()
{
    return failures;
}

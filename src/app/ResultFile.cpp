#include "app/ResultFile.h"

#include "app/Logger.h"
#include "platform/AtomicFile.h"

#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int loopCounter = 0;
int written = 0;
int failures = 0;
std::string pendingFolder;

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
    if (const platform::FileWriteError error = platform::writeFileAtomically(path, text, 0666))
        return fail(path, error.step, error.code);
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

#include "app/ResultFile.h"

#include "app/Logger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int loopCounter = 0;
int written = 0;
int failures = 0;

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

bool writeResultFile(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    static int temporaryCounter = 0;
    const std::string temporary =
        path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(path, "create", errno);
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(temporary.c_str());
            return fail(path, "write", error);
        }
        done += static_cast<size_t>(n);
    }
    int error = 0;
    if (fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
    {
        unlink(temporary.c_str());
        return fail(path, "write", error);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = errno;
        unlink(temporary.c_str());
        return fail(path, "rename", error);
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

#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

FileWriteError writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode)
{
    // Unique per process and call, and created exclusively: two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return {"create", errno};

    auto failed = [&](const char* step, int code)
    {
        unlink(temporary.c_str());
        return FileWriteError{step, code};
    };
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int code = n < 0 ? errno : EIO;
            close(fd);
            return failed("write", code);
        }
        done += static_cast<size_t>(n);
    }
    int code = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0)
        return failed("write", code);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return failed("rename", errno);
    return {};
}

} // namespace platform

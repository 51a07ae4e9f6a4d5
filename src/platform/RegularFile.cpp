#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

OpenedFile failed(int code)
{
    return {-1, std::strerror(code), code};
}

OpenedFile refused(mode_t mode)
{
    return {-1, std::string(kindOf(mode)) + ", not a regular file", EINVAL};
}
} // namespace

OpenedFile openRegularFile(const std::string& path)
{
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device may do
    // something of its own.
    struct stat before = {};
    if (stat(path.c_str(), &before) != 0)
        return failed(errno);
    if (!S_ISREG(before.st_mode))
        return refused(before.st_mode);
    // Without waiting, and looked at again, in case the name came to mean something else between.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat opened = {};
    const bool known = fstat(fd, &opened) == 0;
    const int code = errno;
    if (!known || !S_ISREG(opened.st_mode))
    {
        close(fd);
        return known ? refused(opened.st_mode) : failed(code);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, "", 0};
}

} // namespace platform

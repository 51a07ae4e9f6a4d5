#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{
// How many names writeNewFileAtomically tries before it gives up on a folder full of taken ones.
constexpr unsigned kNamesToTry = 1000;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Unique per process and call, and created exclusively: two writers never share a temporary file.
// The name keeps nothing of the final one, so no part of that (".json") shows in a listing.
FileWriteError createTemporary(const std::string& path, unsigned mode, std::string& temporary, int& fd)
{
    static std::atomic<unsigned> counter{0};
    for (;;)
    {
        temporary = folderOf(path) + ".corvane-" + std::to_string(getpid()) + "-" +
                    std::to_string(counter++) + ".part";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0)
            return {};
        if (errno != EEXIST) // a process of the same id in another namespace left one
            return {"create", errno};
    }
}

// The bytes in a new temporary file beside `path`, on the disk before any rename shows them.
FileWriteError writeTemporary(const std::string& path, std::string_view bytes, unsigned mode,
                              std::string& temporary)
{
    int fd = -1;
    if (const FileWriteError error = createTemporary(path, mode, temporary, fd))
        return error;
    size_t done = 0;
    int code = 0;
    while (done < bytes.size() && code == 0)
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            code = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (code == 0 && fsync(fd) != 0)
        code = errno;
    if (close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0)
        return {};
    unlink(temporary.c_str());
    return {"write", code};
}

// 0 once the file has the new name, else the errno: EEXIST when that name is taken.
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a second link to the file is refused on a taken
    // name just the same.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    unlink(from.c_str());
    return 0;
}
} // namespace

FileWriteError writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode)
{
    std::string temporary;
    if (const FileWriteError error = writeTemporary(path, bytes, mode, temporary))
        return error;
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int code = errno;
        unlink(temporary.c_str());
        return {"rename", code};
    }
    return {};
}

FileWriteError writeNewFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                                      std::string& written)
{
    std::string temporary;
    if (const FileWriteError error = writeTemporary(path, bytes, mode, temporary))
        return error;
    int code = EEXIST;
    for (unsigned number = 1; number <= kNamesToTry && code == EEXIST; ++number)
    {
        const std::string name = number == 1 ? path : numberedPath(path, number);
        code = renameWithoutReplacing(temporary, name);
        if (code == 0)
        {
            written = name;
            return {};
        }
    }
    unlink(temporary.c_str());
    return {"rename", code};
}

std::string numberedPath(const std::string& path, unsigned number)
{
    const size_t nameStart = folderOf(path).size();
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) // none, or the name's leading dot
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

} // namespace platform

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

// Writes the bytes to the open file, puts them on the disk and closes it: 0, or the first errno.
int writeAndClose(int fd, std::string_view bytes)
{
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
    return code;
}

// The bytes in a new temporary file beside `path`, on the disk before any rename shows them.
FileWriteError writeTemporary(const std::string& path, std::string_view bytes, unsigned mode,
                              std::string& temporary)
{
    int fd = -1;
    if (const FileWriteError error = createTemporary(path, mode, temporary, fd))
        return error;
    const int code = writeAndClose(fd, bytes);
    if (code == 0)
        return {};
    unlink(temporary.c_str());
    return {"write", code};
}

int systemRenameWithoutReplacing(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

constexpr NoReplaceCalls systemCalls{systemRenameWithoutReplacing, ::link};
NoReplaceCalls calls = systemCalls;

// What link answers on a file system without hard links (FAT, some FUSE ones).
bool isLinkUnsupported(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOTSUP || code == ENOSYS;
}

// The bytes written a second time, straight into a file created under the final name: the exclusive
// create refuses a taken name as the rename does. A part written is removed, as it is ours.
FileWriteError writeUnderFinalName(const std::string& to, std::string_view bytes, unsigned mode)
{
    const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return {"rename", errno};
    if (const int code = writeAndClose(fd, bytes); code != 0)
    {
        unlink(to.c_str());
        return {"write", code};
    }
    return {};
}

// Gives the written temporary file the name `to`, never replacing what holds it: a "rename" error
// of EEXIST when that name is taken.
FileWriteError renameWithoutReplacing(const std::string& from, const std::string& to, std::string_view bytes,
                                      unsigned mode)
{
    if (calls.rename(from.c_str(), to.c_str()) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return {"rename", errno};
    // A file system without the no-replace rename: a second link to the file is refused on a taken
    // name just the same.
    if (calls.link(from.c_str(), to.c_str()) != 0)
    {
        if (!isLinkUnsupported(errno))
            return {"rename", errno};
        // Nor any link: rather than lose the result, it is written again under its final name.
        if (const FileWriteError error = writeUnderFinalName(to, bytes, mode))
            return error;
    }
    unlink(from.c_str());
    return {};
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
    FileWriteError error{"rename", EEXIST};
    for (unsigned number = 1; number <= kNamesToTry && error.code == EEXIST; ++number)
    {
        const std::string name = number == 1 ? path : numberedPath(path, number);
        error = renameWithoutReplacing(temporary, name, bytes, mode);
        if (!error)
        {
            written = name;
            return {};
        }
    }
    unlink(temporary.c_str());
    return error;
}

void setNoReplaceCalls(const NoReplaceCalls& replacements)
{
    calls.rename = replacements.rename ? replacements.rename : systemCalls.rename;
    calls.link = replacements.link ? replacements.link : systemCalls.link;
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

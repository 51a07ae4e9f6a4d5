#pragma once

#include <string>

namespace platform
{

// A file opened for reading, or why it was not.
struct OpenedFile
{
    int descriptor = -1; // the caller closes it; -1 when the file was not opened
    std::string failure; // the system's reason ("No such file or directory"), or what the path names
                         // instead of a regular file ("a FIFO, not a regular file")
    int code = 0;        // the errno value; EINVAL for a path that names no regular file
};

// Opens the file at `path` (links followed) for reading only when it is a regular file: a FIFO, a
// device or a folder is refused without being read, so that nothing waits for a writer that never
// comes or reads without end.
OpenedFile openRegularFile(const std::string& path);

} // namespace platform

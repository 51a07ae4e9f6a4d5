#pragma once

#include <string>
#include <string_view>

namespace platform
{

// Why a whole-file write failed: the step ("create", "write" or "rename") and the errno value.
struct FileWriteError
{
    const char* step = nullptr;
    int code = 0;

    explicit operator bool() const { return step != nullptr; }
};

// Writes the bytes to a new file beside `path` and renames it into place, so that a reader sees the
// old file or the whole new one, never a part of it. On failure the temporary file is removed and
// an existing file at `path` is left as it was. `mode` is narrowed by the process's umask.
FileWriteError writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);

} // namespace platform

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
// The temporary file is hidden and named ".corvane-<pid>-<n>.part", whatever `path` is: a reader
// that lists a folder by a part of the final names (".json") never takes it for one.
FileWriteError writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// As writeFileAtomically, but never replaces a file (or anything else) already at `path`: when the
// name is taken, the first free one of "<stem>-2<extension>", "<stem>-3<extension>", ... is used.
// `written` gets the name the bytes were written to.
FileWriteError writeNewFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                                      std::string& written);

// The calls writeNewFileAtomically gives the written file its final name with, tried in this order: a
// rename that refuses a taken name (renameat2 with RENAME_NOREPLACE), then a second link; where the
// file system has neither, the bytes are written again into a file created exclusively under that
// name. Each returns 0, or -1 with errno set.
struct NoReplaceCalls
{
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*link)(const char* from, const char* to) = nullptr;
};

// Replaces those calls (a null one restores the system's); lets tests stand for a file system that
// lacks them.
void setNoReplaceCalls(const NoReplaceCalls& calls);

// "<stem>-<number><extension>" of a path: "results/a.json", 2 gives "results/a-2.json"; a name
// without an extension gets the number at its end.
std::string numberedPath(const std::string& path, unsigned number);

} // namespace platform

#pragma once

#include <cstdint>

namespace ts
{

// Where File::open looks for a path: kFileLocationAsGiven uses it unchanged, any other value takes it
// relative to the asset folder ("assets/" + path).
using FileLocation = uint32_t;
constexpr FileLocation kFileLocationAssets = 0;
constexpr FileLocation kFileLocationAsGiven = 1;

// The engine's read-only file; one thread uses an object at a time.
class File
{
  public:
    virtual ~File() = default;
    virtual bool open(const char* path, const FileLocation* location) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual bool eof() = 0;
    virtual uint64_t read(void* buffer, uint64_t count) = 0;
    // From the start of the file.
    virtual bool seek(int64_t position) = 0;
    // The file's size in bytes; leaves the reading position at the start.
    virtual int64_t size() = 0;
};

// A new, closed file over the C library's file functions; the caller owns it.
File* createAssetFile();

} // namespace ts

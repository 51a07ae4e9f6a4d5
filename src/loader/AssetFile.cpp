/*
 * Implements File over a stdio stream: open wraps a descriptor from platform::openRegularFile in a
 * FILE, and the other members work on that stream until close. Paths are looked up under "assets/"
 * unless the location is kFileLocationAsGiven. One AssetFile holds one file at a time, so a second
 * open fails until close is called, and the destructor closes the stream.
 */
#include "loader/AssetFile.h"

#include "app/Logger.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace ts
{

File* createAssetFile()
{
    return new AssetFile();
}

AssetFile::~AssetFile()
{
    close();
}

bool AssetFile::open(const char* path, const FileLocation* location)
{
    if (m_handle)
    {
        Logger::instance().log(LogLevel::Debug, 2048,
                               "Could not open file %s since assetfile is already in use.", path);
        return false;
    }
    const bool asGiven = location && *location == kFileLocationAsGiven;
    // A null location also takes the "assets/" prefix.
    const std::string fullPath = asGiven ? std::string(path) : "assets/" + std::string(path);
    platform::OpenedFile opened = platform::openRegularFile(fullPath);
    if (opened.descriptor >= 0)
    {
        m_handle = fdopen(opened.descriptor, "rb");
        if (!m_handle)
        {
            opened.code = errno;
            opened.failure = std::strerror(errno);
            ::close(opened.descriptor);
        }
    }
    // m_failure is set on every open that reaches this point, successful ones included.
    m_failure = opened.failure;
    if (!m_handle)
        Logger::instance().log(LogLevel::Debug, 2048, "Could not open file %s due to errno %d", path,
                               opened.code);
    return m_handle != nullptr;
}

void AssetFile::close()
{
    if (m_handle)
        std::fclose(m_handle);
    m_handle = nullptr;
}

bool AssetFile::isOpen()
{
    return m_handle != nullptr;
}

bool AssetFile::eof()
{
    return m_handle && std::feof(m_handle);
}

uint64_t AssetFile::read(void* buffer, uint64_t count)
{
    return m_handle ? std::fread(buffer, 1, count, m_handle) : 0;
}

bool AssetFile::seek(int64_t position)
{
    return m_handle && fseeko(m_handle, static_cast<off_t>(position), SEEK_SET) == 0;
}

// Seeking to the end and rewinding resets the read position to 0 and clears the eof flag, so
// calling size in the middle of reading restarts the read.
int64_t AssetFile::size()
{
    if (!m_handle || fseeko(m_handle, 0, SEEK_END) != 0)
        return 0;
    const int64_t end = ftello(m_handle);
    std::rewind(m_handle);
    return end < 0 ? 0 : end;
}

} // namespace ts

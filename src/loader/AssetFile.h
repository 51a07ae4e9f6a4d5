#pragma once

#include "loader/File.h"

#include <cstdio>
#include <string>

namespace ts
{

// A File over one C library FILE handle, null while closed. Paths are UTF-8 and reach the file
// system unchanged; files are always opened in binary mode.
class AssetFile : public File
{
  public:
    AssetFile() = default;
    ~AssetFile() override;
    AssetFile(const AssetFile&) = delete;
    AssetFile& operator=(const AssetFile&) = delete;

    // False when the file cannot be opened or is no regular file (a FIFO, a device, a folder: none
    // of them is read); failure() then tells why.
    bool open(const char* path, const FileLocation* location) override;
    const std::string& failure() const { return m_failure; }
    void close() override;
    bool isOpen() override;
    bool eof() override;
    uint64_t read(void* buffer, uint64_t count) override;
    bool seek(int64_t position) override;
    int64_t size() override;

  private:
    FILE* m_handle = nullptr;
    std::string m_failure;
};

} // namespace ts

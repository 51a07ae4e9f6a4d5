#pragma once

#include "loader/File.h"

#include <cstdio>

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

    // False when the file cannot be opened; errno then tells why.
    bool open(const char* path, const FileLocation* location) override;
    void close() override;
    bool isOpen() override;
    bool eof() override;
    uint64_t read(void* buffer, uint64_t count) override;
    bool seek(int64_t position) override;
    int64_t size() override;

  private:
    FILE* m_handle = nullptr;
};

} // namespace ts

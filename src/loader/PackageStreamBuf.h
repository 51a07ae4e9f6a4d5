#pragma once

#include "loader/File.h"

#include <streambuf>

namespace ts
{

// A read-only, unbuffered stream buffer over a whole File, so that a package is read as a
// std::istream. Owns the file: closes and deletes it when destroyed.
class PackageStreamBuf : public std::streambuf
{
  public:
    explicit PackageStreamBuf(File* file);
    ~PackageStreamBuf() override;
    PackageStreamBuf(const PackageStreamBuf&) = delete;
    PackageStreamBuf& operator=(const PackageStreamBuf&) = delete;

  protected:
    std::streamsize xsgetn(char* buffer, std::streamsize count) override;
    int_type underflow() override;
    int_type uflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

  private:
    File* m_file;
    std::streamoff m_size;
    std::streamoff m_position = 0;
};

} // namespace ts

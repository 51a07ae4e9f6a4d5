#pragma once

#include "loader/BoundedStreamBuf.h"
#include "loader/File.h"


namespace ts
{

// A read-only, unbuffered stream buffer over a whole File, so that a package is read as a
// std::istream. Owns the file: closes and deletes it when destroyed.
class PackageStreamBuf : public BoundedStreamBuf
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
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

  private:
    File* m_file;
};

} // namespace ts

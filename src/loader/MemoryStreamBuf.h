#pragma once

#include <streambuf>

namespace ts
{

// A read-only stream buffer over bytes in memory, with seeks (package readers seek freely).
class MemoryStreamBuf : public std::streambuf
{
  public:
    MemoryStreamBuf(const char* data, size_t size);

  protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
};

} // namespace ts

#pragma once

#include "loader/BoundedStreamBuf.h"

#include <cstdint>

namespace ts
{

// Shows bytes [start, start + size) of another stream buffer as a stream of their own. The source is
// not owned and must not be read by anyone else meanwhile.
class RangeStreamBuf : public BoundedStreamBuf
{
  public:
    RangeStreamBuf(std::streambuf* source, uint64_t start, uint64_t size);

  protected:
    std::streamsize xsgetn(char* buffer, std::streamsize count) override;
    int_type underflow() override;
    int_type uflow() override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
    std::streambuf* setbuf(char* buffer, std::streamsize size) override;

  private:
    std::streambuf* m_source;
    std::streamoff m_start;
};

} // namespace ts

#pragma once

#include <streambuf>

namespace ts
{

// Base of the read-only stream buffers over a known number of bytes: relative seeks become
// absolute positions, which each buffer checks and applies in its own seekpos.
class BoundedStreamBuf : public std::streambuf
{
  protected:
    explicit BoundedStreamBuf(std::streamoff size) : m_size(size) {}

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override
    {
        switch (direction)
        {
        case std::ios_base::beg:
            return seekpos(offset, mode);
        case std::ios_base::cur:
            return seekpos(m_position + offset, mode);
        case std::ios_base::end:
            return seekpos(m_size + offset, mode);
        default:
            return pos_type(off_type(-1));
        }
    }

    std::streamoff m_size;
    std::streamoff m_position = 0;
};

} // namespace ts

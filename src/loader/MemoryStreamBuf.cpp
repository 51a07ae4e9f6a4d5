/*
 * A read-only std::streambuf over a caller's bytes: the constructor makes the whole range the get
 * area, and both seek overrides only move the get pointer inside it, refusing targets before its
 * start or past its end.
 */
#include "loader/MemoryStreamBuf.h"

namespace ts
{

MemoryStreamBuf::MemoryStreamBuf(const char* data, size_t size)
{
    char* begin = const_cast<char*>(data); // the get area is only read
    setg(begin, begin, begin + size);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                   std::ios_base::openmode mode)
{
    // cur and end become absolute offsets first: end with offset -4 over 10 bytes asks seekpos for
    // 6.
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = egptr() - eback();
    else if (direction != std::ios_base::beg)
        return pos_type(off_type(-1));
    return seekpos(base + offset, mode);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type position, std::ios_base::openmode)
{
    const off_type target = position;
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return position;
}

} // namespace ts

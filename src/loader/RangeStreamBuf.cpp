/*
 * Serves a window of another stream buffer. m_position counts from the window's start, and every
 * access to the source adds m_start, so window position p reads source position m_start + p. Reads
 * and peeks stop at m_size, the window's length.
 */
#include "loader/RangeStreamBuf.h"

#include <algorithm>

namespace ts
{

RangeStreamBuf::RangeStreamBuf(std::streambuf* source, uint64_t start, uint64_t size)
    : BoundedStreamBuf(static_cast<std::streamoff>(size)), m_source(source), m_start(static_cast<std::streamoff>(start))
{
    m_source->pubseekpos(m_start, std::ios_base::in);
}

std::streamsize RangeStreamBuf::xsgetn(char* buffer, std::streamsize count)
{
    // Clamps the request to what remains of the window; for example, with size 100, position 90
    // and count 32, only 10 bytes are requested.
    const std::streamsize wanted = std::min<std::streamoff>(count, m_size - m_position);
    if (wanted <= 0)
        return 0;
    const std::streamsize got = m_source->sgetn(buffer, wanted);
    m_position += got;
    return got;
}

RangeStreamBuf::int_type RangeStreamBuf::underflow()
{
    if (m_position >= m_size)
        return traits_type::eof();
    // Peeks without consuming, so m_position stays where it is.
    return m_source->sgetc();
}

RangeStreamBuf::int_type RangeStreamBuf::uflow()
{
    if (m_position >= m_size)
        return traits_type::eof();
    const int_type byte = m_source->sbumpc();
    // Advances only when a real byte arrived, keeping m_position in step with the source when the
    // source runs out.
    if (!traits_type::eq_int_type(byte, traits_type::eof()))
        ++m_position;
    return byte;
}

RangeStreamBuf::pos_type RangeStreamBuf::seekpos(pos_type position, std::ios_base::openmode)
{
    const std::streamoff target = position;
    if (target < 0 || target > m_size)
        return pos_type(off_type(-1));
    const auto reached = m_source->pubseekpos(m_start + target, std::ios_base::in);
    if (reached == pos_type(off_type(-1)))
    {
        // Moves the source back to where this window had left it, so after a failed seek reading
        // continues from the old position.
        m_source->pubseekpos(m_start + m_position, std::ios_base::in);
        return pos_type(off_type(-1));
    }
    m_position = target;
    return position;
}

std::streambuf* RangeStreamBuf::setbuf(char* buffer, std::streamsize size)
{
    // Buffering belongs to the source, so the request is passed on to it.
    m_source->pubsetbuf(buffer, size);
    return this;
}

} // namespace ts

#include "loader/PackageStreamBuf.h"

namespace ts
{

PackageStreamBuf::PackageStreamBuf(File* file) : m_file(file), m_size(file->size())
{
    m_file->seek(0);
}

PackageStreamBuf::~PackageStreamBuf()
{
    m_file->close();
    delete m_file;
}

std::streamsize PackageStreamBuf::xsgetn(char* buffer, std::streamsize count)
{
    if (count <= 0)
        return 0;
    const auto got = static_cast<std::streamsize>(m_file->read(buffer, static_cast<uint64_t>(count)));
    m_position += got;
    return got;
}

PackageStreamBuf::int_type PackageStreamBuf::underflow()
{
    unsigned char byte = 0;
    if (m_position >= m_size || m_file->read(&byte, 1) != 1)
        return traits_type::eof();
    m_file->seek(m_position);
    return traits_type::to_int_type(static_cast<char>(byte));
}

PackageStreamBuf::int_type PackageStreamBuf::uflow()
{
    unsigned char byte = 0;
    if (m_position >= m_size || m_file->read(&byte, 1) != 1)
        return traits_type::eof();
    ++m_position;
    return traits_type::to_int_type(static_cast<char>(byte));
}

PackageStreamBuf::pos_type PackageStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                     std::ios_base::openmode mode)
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

PackageStreamBuf::pos_type PackageStreamBuf::seekpos(pos_type position, std::ios_base::openmode)
{
    const std::streamoff target = position;
    if (target < 0 || target > m_size || !m_file->seek(target))
    {
        if (target >= 0 && target <= m_size)
            m_file->seek(m_position); // the file refused: stay where the stream was
        return pos_type(off_type(-1));
    }
    m_position = target;
    return position;
}

} // namespace ts

/*
 * Adapts an owned File to the BoundedStreamBuf interface without any buffer, keeping m_position
 * equal to the file's own read position. underflow peeks by reading one byte and seeking back,
 * uflow reads one byte and counts it, and seekpos moves both positions together.
 */
#include "loader/PackageStreamBuf.h"

namespace ts
{

PackageStreamBuf::PackageStreamBuf(File* file) : BoundedStreamBuf(file->size()), m_file(file)
{
    // Rewinds the file so its position agrees with the stream's starting position.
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
    // Undoes the one-byte read, so the next uflow or xsgetn reads the peeked byte again.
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

PackageStreamBuf::pos_type PackageStreamBuf::seekpos(pos_type position, std::ios_base::openmode)
{
    const std::streamoff target = position;
    // A target equal to m_size is accepted and positions the stream at its end.
    if (target < 0 || target > m_size || !m_file->seek(target))
    {
        // The file only tried to move when the target was inside the range, so only then must it
        // be put back.
        if (target >= 0 && target <= m_size)
            m_file->seek(m_position); // the file refused: stay where the stream was
        return pos_type(off_type(-1));
    }
    m_position = target;
    return position;
}

} // namespace ts

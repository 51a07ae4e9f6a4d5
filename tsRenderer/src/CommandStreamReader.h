#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace ts
{

// Reads a recorded command stream back: little-endian values packed without alignment.
// Shared by the back ends' replayers; each call function receives the reader's target.
class CommandStreamReader
{
  public:
    using Call5 = void (*)(void* target, uint32_t a, uint32_t b, uint32_t c, int32_t d, uint32_t e);
    // The function returns how many bytes of arrays (starting at `arrays`) it consumed.
    using Call5WithArrays = uint64_t (*)(void* target, const uint8_t* arrays, uint64_t available, uint32_t a,
                                         uint64_t b, uint32_t c, uint32_t d, uint32_t e);
    using Call6WithArrays = uint64_t (*)(void* target, const uint8_t* arrays, uint64_t available, uint32_t a,
                                         uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f);

    CommandStreamReader(void* target, const std::vector<uint8_t>* stream) : target(target), stream(stream) {}

    bool atEnd() const { return offset >= stream->size(); }
    uint64_t readOffset() const { return offset; }
    uint64_t remaining() const { return atEnd() ? 0 : stream->size() - offset; }
    const uint8_t* current() const { return stream->data() + offset; }

    // A read past the end of the stream yields zeros and leaves the reader at the end.
    uint8_t readU8() { return read<uint8_t>(); }
    // One byte; any value other than 0 is true.
    bool readBool() { return read<uint8_t>() != 0; }
    uint32_t readU32() { return read<uint32_t>(); }
    int32_t readI32() { return read<int32_t>(); }
    uint64_t readU64() { return read<uint64_t>(); }
    float readF32() { return read<float>(); }
    void skip(uint64_t bytes) { offset = bytes > remaining() ? stream->size() : offset + bytes; }

    void readAndCall5(Call5 function);
    void readAndCall5WithArrays(Call5WithArrays function);
    void readAndCall6WithArrays(Call6WithArrays function);

  protected:
    void* target;

  private:
    template <typename T> T read()
    {
        T value{};
        if (remaining() < sizeof(T))
        {
            offset = stream->size();
            return value;
        }
        std::memcpy(&value, current(), sizeof(T));
        offset += sizeof(T);
        return value;
    }

    const std::vector<uint8_t>* stream;
    uint64_t offset = 0;
};

// Appends values in the layout CommandStreamReader reads.
class CommandStreamAppender
{
  public:
    explicit CommandStreamAppender(std::vector<uint8_t>* stream) : stream(stream) {}

    template <typename T> void put(const T& value) { putBytes(&value, sizeof(T)); }
    void putBytes(const void* data, size_t size)
    {
        if (size == 0)
            return;
        size_t end = stream->size();
        stream->resize(end + size);
        std::memcpy(stream->data() + end, data, size);
    }

  private:
    std::vector<uint8_t>* stream;
};

} // namespace ts

/*
 * Decodes one recorded command: reads its fixed arguments in parameter order, calls the function
 * with the reader's target, and for the array forms moves past however many trailing bytes the
 * function reports using.
 */
#include "CommandStreamReader.h"

namespace ts
{

void CommandStreamReader::readAndCall5(Call5 function)
{
    uint32_t a = readU32();
    uint32_t b = readU32();
    uint32_t c = readU32();
    int32_t d = readI32();
    uint32_t e = readU32();
    function(target, a, b, c, d, e);
}

void CommandStreamReader::readAndCall5WithArrays(Call5WithArrays function)
{
    uint32_t a = readU32();
    uint64_t b = readU64();
    uint32_t c = readU32();
    uint32_t d = readU32();
    uint32_t e = readU32();
    // The function sees the bytes right after the fixed arguments; a reported count beyond the
    // remaining bytes leaves the reader at the end rather than past it.
    skip(function(target, current(), remaining(), a, b, c, d, e));
}

void CommandStreamReader::readAndCall6WithArrays(Call6WithArrays function)
{
    uint32_t a = readU32();
    uint32_t b = readU32();
    uint32_t c = readU32();
    uint32_t d = readU32();
    uint32_t e = readU32();
    uint32_t f = readU32();
    skip(function(target, current(), remaining(), a, b, c, d, e, f));
}

} // namespace ts

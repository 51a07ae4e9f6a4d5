// Behaves as some graphics drivers do: keeps a block in a global for the process's life and never frees
// it, so the block is reachable exactly as long as the library is mapped.

#include <cstdlib>

namespace
{
void* kept = nullptr;
}

extern "C" __attribute__((visibility("default"))) void keepBlock()
{
    kept = std::realloc(kept, 128);
}

// Loads the library named by its first argument and lets its thread-local variables hold a block of
// ours, their dynamic TLS block placed 16 bytes past a page boundary: the place where the sanitizer
// runtime's record of such a block goes wrong (see src/platform/sanitizer/SanitizerDefaults.cpp).
// With "drop" as second argument it also makes a block that nothing holds.
//
// The placement needs the quarantine off (ASAN_OPTIONS
// quarantine_size_mb=0:thread_local_quarantine_size_kb=0), so that the chunk freed last is the next one of
// its size handed out. Exit 0 when all of that worked, 5 when the block could not be placed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace
{

constexpr std::size_t ThreadLocalBlockSize = 24;
constexpr std::uintptr_t PageSize = 4096;
constexpr std::uintptr_t HeaderSize = 16;

// Chunks passed over on the way to one on a page boundary, held so that none of them is handed out again.
void* passedOver[16384];

// Frees a chunk of the thread-local block's size whose header starts a page, so that the block gets it.
bool freeAChunkStartingAPage()
{
    for (void*& chunk : passedOver)
    {
        chunk = std::malloc(ThreadLocalBlockSize);
        if (reinterpret_cast<std::uintptr_t>(chunk) % PageSize == HeaderSize)
        {
            std::free(chunk);
            chunk = nullptr;
            return true;
        }
    }
    return false;
}

__attribute__((noinline)) void dropABlock()
{
    void* volatile block = std::malloc(64);
    std::memset(block, 1, 64);
    block = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "Could not load %s: %s\n", argv[1], dlerror());
        return 3;
    }
    const auto holdInThreadLocal = reinterpret_cast<void* (*)(void*)>(dlsym(library, "holdInThreadLocal"));
    if (!holdInThreadLocal || !freeAChunkStartingAPage())
        return 4;

    // The library's first use of its variables in this thread makes their block.
    void* const variables = holdInThreadLocal(std::malloc(48));
    if (reinterpret_cast<std::uintptr_t>(variables) % PageSize != HeaderSize)
    {
        std::fprintf(stderr, "The thread-local block is at %p, not 16 bytes past a page boundary\n",
                     variables);
        return 5;
    }
    if (argc > 2 && std::strcmp(argv[2], "drop") == 0)
        dropABlock();
    return 0;
}

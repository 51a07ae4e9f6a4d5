// Keeps a block in thread-local variables of 24 bytes, as libLLVM (which the OpenGL driver loads) does.
// Loaded with dlopen, its variables live in a dynamic TLS block of each thread, which the dynamic
// linker allocates at the thread's first use of them.

namespace
{
struct Variables
{
    void* held;
    void* unused[2];
};
thread_local Variables variables;
} // namespace

// Returns where this thread's block of variables begins.
extern "C" __attribute__((visibility("default"))) void* holdInThreadLocal(void* block)
{
    variables.held = block;
    return &variables;
}

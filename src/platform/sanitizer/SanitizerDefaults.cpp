// The settings AddressSanitizer starts with in every program of ours; ASAN_OPTIONS in the environment
// still overrides each of them.
//
// intercept_tls_get_addr=0: the runtime keeps no record of dynamic TLS blocks.
// A library loaded with dlopen gets its thread-local variables in a dynamic TLS block per thread, made at
// the thread's first __tls_get_addr for it (the OpenGL driver loads libLLVM, whose block is 24 bytes).
// The runtimes of GCC 12 and clang 14 record each block's extent there, guessed from glibc 2.19's
// layout: a block that begins 16 bytes past a page boundary is taken to follow a {size, start} header.
// Since glibc 2.25 the dynamic linker takes these blocks from our malloc, so those 16 bytes are
// AddressSanitizer's own chunk header: the allocation's stack id reads as the start and the requested
// size as the length, and the leak check at exit scans that range and dies ("Tracer caught signal 11",
// "LeakSanitizer has encountered a fatal error"). Which chunk a block gets depends on every allocation
// before it, so the check failed by chance, more often on a busy machine. Any other block gets no
// extent from the guess, so the record never had a block scanned here.
// Without the record the blocks are still looked into: the leak check holds every block the dynamic
// linker allocated as reachable and scans it (use_ld_allocations, on by default), and the dynamic TLS
// blocks are such blocks. tests/harness/leakcheck shows both.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

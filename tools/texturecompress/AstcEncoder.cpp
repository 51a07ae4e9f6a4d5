/*
 * Compresses an RGBA8 image into ASTC 4x4 LDR blocks with astcenc using the fast preset. One
 * context is sized for platform::usableHardwareThreads, and that many threads call
 * astcenc_compress_image, each with its own index, on one input and one output buffer. A failure
 * in configuration, in allocation or in any thread returns an empty vector and sets `error`.
 */
#include "tools/texturecompress/AstcEncoder.h"

#include "platform/Cpu.h"

#include <astcenc.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace ts::content
{

std::vector<uint8_t> encodeAstc4x4(const RgbaImage& image, std::string* error)
{
    const uint32_t threads = platform::usableHardwareThreads();
    astcenc_config config{};
    astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FAST, 0, &config);
    astcenc_context* raw = nullptr;
    if (status == ASTCENC_SUCCESS)
        status = astcenc_context_alloc(&config, threads, &raw);
    if (status != ASTCENC_SUCCESS)
    {
        *error = std::string("astcenc: ") + astcenc_get_error_string(status);
        return {};
    }
    // Frees the context on every return path below, including the failure return after the threads
    // join.
    const std::unique_ptr<astcenc_context, void (*)(astcenc_context*)> context(raw, astcenc_context_free);

    std::vector<uint8_t> texels = image.texels; // the library takes non-const row pointers
    void* slices[1] = {texels.data()};
    astcenc_image input{image.width, image.height, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // One 16-byte block per 4x4 tile, with partial tiles rounded up: a 10x6 image takes 3x2
    // blocks, or 96 bytes.
    std::vector<uint8_t> out(size_t((image.width + 3) / 4) * ((image.height + 3) / 4) * 16);

    // Every thread works on the same image; the library shares the blocks out among them.
    std::vector<astcenc_error> results(threads, ASTCENC_SUCCESS);
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                results[t] = astcenc_compress_image(context.get(), &input, &swizzle, out.data(), out.size(), t);
            });
    for (std::thread& worker : workers)
        worker.join();
    // Reports only the first failing thread's message.
    for (astcenc_error result : results)
        if (result != ASTCENC_SUCCESS)
        {
            *error = std::string("astcenc: ") + astcenc_get_error_string(result);
            return {};
        }
    return out;
}

} // namespace ts::content

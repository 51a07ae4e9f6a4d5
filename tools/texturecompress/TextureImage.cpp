/*
 * Builds mip chains with a 2 x 2 box filter, copies 4 x 4 blocks with edge clamping, spreads work
 * over threads through a shared atomic counter, and measures peak signal-to-noise between two
 * images. The block encoders depend on readBlock and parallelFor to feed them whole blocks in
 * parallel.
 */
#include "tools/texturecompress/TextureImage.h"

#include "platform/Cpu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace ts::content
{

std::vector<RgbaImage> makeMipChain(const RgbaImage& level0)
{
    std::vector<RgbaImage> chain{level0};
    while (chain.back().width > 1 || chain.back().height > 1)
    {
        const RgbaImage& above = chain.back();
        RgbaImage level;
        // Halving stops at 1, so a 1 x 8 level halves to 1 x 4 and the chain ends at 1 x 1.
        level.width = std::max(1u, above.width / 2);
        level.height = std::max(1u, above.height / 2);
        level.texels.resize(size_t(level.width) * level.height * 4);
        for (uint32_t y = 0; y < level.height; ++y)
            for (uint32_t x = 0; x < level.width; ++x)
            {
                // Clamping to the last column or row repeats it when the level above is one texel
                // wide or high, so all four samples stay inside the image.
                const uint32_t x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
                const uint32_t y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
                for (uint32_t c = 0; c < 4; ++c)
                {
                    const uint32_t sum = above.texel(x0, y0)[c] + above.texel(x1, y0)[c] +
                                         above.texel(x0, y1)[c] + above.texel(x1, y1)[c];
                    // Adding 2 before dividing rounds the average to nearest: samples 1, 2, 2, 2
                    // sum to 7 and give 2.
                    level.texels[(size_t(y) * level.width + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
            }
        chain.push_back(std::move(level));
    }
    return chain;
}

void readBlock(const RgbaImage& image, uint32_t bx, uint32_t by, uint8_t block[64])
{
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            const uint8_t* source =
                image.texel(std::min(bx * 4 + x, image.width - 1), std::min(by * 4 + y, image.height - 1));
            std::copy(source, source + 4, block + (y * 4 + x) * 4);
        }
}

void parallelFor(uint32_t count, const std::function<void(uint32_t)>& work, uint32_t threads)
{
    if (threads == 0)
        threads = platform::usableHardwareThreads();
    // With count 0 this gives no threads and no work; otherwise the caller counts as one thread,
    // so only threads - 1 workers are started.
    threads = std::min(threads, count);
    std::atomic<uint32_t> next{0};
    const auto run = [&]
    {
        // Each call to next++ hands out a distinct index, so every index below count runs exactly
        // once across all threads.
        for (uint32_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> workers;
    for (uint32_t t = 1; t < threads; ++t)
        workers.emplace_back(run);
    run();
    for (std::thread& worker : workers)
        worker.join();
}

double peakSignalToNoise(const RgbaImage& reference, const RgbaImage& decoded, bool withAlpha)
{
    const uint32_t channels = withAlpha ? 4 : 3;
    double sum = 0;
    for (size_t i = 0; i < reference.texels.size(); i += 4)
        for (uint32_t c = 0; c < channels; ++c)
        {
            const double d = double(reference.texels[i + c]) - double(decoded.texels[i + c]);
            sum += d * d;
        }
    const double mse = sum / (double(reference.width) * reference.height * channels);
    // Identical images would divide by zero, so they report 99; an error of 1 per channel gives 10
    // * log10(65025), about 48.1.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace ts::content

#pragma once

// The pictures the encoders are measured on. A photo-like one: a sky gradient with a sun's glow over
// hills of noisy grass and soil, with fine grain, as a camera would see a landscape. A sharp-edged one:
// flat saturated shapes, stripes and a checker board without any smoothing, as in signs and UI art.
// Both optionally carry an alpha cut-out of leaf shapes, as foliage textures do.

#include "tools/texturecompress/TextureImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace texturetest
{

inline float hashNoise(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffu) / 65535.f;
}

// Smooth value noise in 0..1 with features `cell` texels apart.
inline float valueNoise(float x, float y, float cell, int seed)
{
    x /= cell, y /= cell;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = hashNoise(x0, y0, seed) * (1 - sx) + hashNoise(x0 + 1, y0, seed) * sx;
    const float bottom = hashNoise(x0, y0 + 1, seed) * (1 - sx) + hashNoise(x0 + 1, y0 + 1, seed) * sx;
    return top * (1 - sy) + bottom * sy;
}

inline uint8_t toByte(float v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

inline void leafAlpha(ts::content::RgbaImage& image)
{
    const float size = float(image.width);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            // Leaves: ellipses around a few centres, edged softly over two texels.
            float inside = 0;
            for (int leaf = 0; leaf < 5; ++leaf)
            {
                const float cx = size * (0.2f + 0.15f * float(leaf)), cy = size * (0.3f + 0.1f * float(leaf % 3));
                const float dx = (float(x) - cx) / (size * 0.12f), dy = (float(y) - cy) / (size * 0.3f);
                inside = std::max(inside, std::clamp((1.f - std::sqrt(dx * dx + dy * dy)) * size * 0.06f, 0.f, 1.f));
            }
            image.texels[(size_t(y) * image.width + x) * 4 + 3] = toByte(inside * 255.f);
        }
}

inline ts::content::RgbaImage photoLikeImage(uint32_t size, bool withAlpha = false)
{
    ts::content::RgbaImage image{size, size, std::vector<uint8_t>(size_t(size) * size * 4, 255)};
    const float s = float(size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const float fx = float(x), fy = float(y);
            const float horizon = s * (0.45f + 0.12f * valueNoise(fx, 0, s * 0.3f, 1) - 0.06f);
            float rgb[3];
            if (fy < horizon)
            {
                const float t = fy / horizon;
                const float sun = std::exp(-((fx - s * 0.7f) * (fx - s * 0.7f) + (fy - s * 0.2f) * (fy - s * 0.2f)) /
                                           (s * s * 0.01f));
                const float cloud = valueNoise(fx, fy * 2.f, s * 0.15f, 2) * 0.6f + valueNoise(fx, fy, s * 0.05f, 3) * 0.4f;
                rgb[0] = 70 + 120 * t + 120 * sun + 40 * cloud;
                rgb[1] = 110 + 90 * t + 100 * sun + 40 * cloud;
                rgb[2] = 200 + 40 * t + 40 * sun + 30 * cloud;
            }
            else
            {
                const float depth = (fy - horizon) / (s - horizon + 1);
                const float grass = valueNoise(fx, fy, s * 0.08f, 4) * 0.5f + valueNoise(fx, fy, s * 0.02f, 5) * 0.3f +
                                    valueNoise(fx, fy, 3.f, 6) * 0.2f;
                const float soil = valueNoise(fx, fy, s * 0.1f, 7);
                const float mix = std::clamp((soil - 0.55f) * 5.f, 0.f, 1.f);
                rgb[0] = (50 + 70 * grass) * (1 - mix) + (120 + 50 * grass) * mix;
                rgb[1] = (90 + 90 * grass) * (1 - mix) + (90 + 40 * grass) * mix;
                rgb[2] = (30 + 40 * grass) * (1 - mix) + (60 + 30 * grass) * mix;
                for (float& c : rgb)
                    c *= 0.75f + 0.35f * depth;
            }
            const float grain = (hashNoise(int(x), int(y), 8) - 0.5f) * 8.f;
            for (int c = 0; c < 3; ++c)
                image.texels[(size_t(y) * size + x) * 4 + c] = toByte(rgb[c] + grain);
        }
    if (withAlpha)
        leafAlpha(image);
    return image;
}

inline ts::content::RgbaImage sharpEdgedImage(uint32_t size, bool withAlpha = false)
{
    ts::content::RgbaImage image{size, size, std::vector<uint8_t>(size_t(size) * size * 4, 255)};
    const uint8_t palette[6][3] = {{230, 30, 40}, {30, 60, 210}, {250, 210, 20}, {20, 160, 60}, {15, 15, 20}, {245, 245, 240}};
    const float s = float(size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const float fx = float(x) / s, fy = float(y) / s;
            int colour = 5;
            if (fy < 0.25f)
                colour = (int(x) / 6) % 2 == 0 ? 0 : 1; // thin red and blue stripes
            else if (fy < 0.5f && fx < 0.5f)
                colour = ((int(x) / 8) + (int(y) / 8)) % 2 == 0 ? 4 : 2; // checker
            else if ((fx - 0.75f) * (fx - 0.75f) + (fy - 0.4f) * (fy - 0.4f) < 0.03f)
                colour = 3; // disc
            else if (fy > 0.6f && fx > 0.1f && fx < 0.45f)
                colour = fx + fy < 1.1f ? 1 : 0; // square cut on a diagonal
            else if (fy > 0.7f && (int(x + y) / 5) % 3 == 0)
                colour = 2; // diagonal bars
            for (int c = 0; c < 3; ++c)
                image.texels[(size_t(y) * size + x) * 4 + c] = palette[colour][c];
        }
    if (withAlpha)
        leafAlpha(image);
    return image;
}

} // namespace texturetest

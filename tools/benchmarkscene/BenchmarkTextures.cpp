/*
 * Draws the scene's albedo pictures from formulas. `sceneTextures` lists each texture with its
 * alpha flag and its share of the quality's texture size. `drawSceneTexture` picks a per-texel
 * shader lambda by name and hands it to `draw`, which evaluates it at every texel centre and
 * quantizes the result to 8-bit RGBA. The shaders are built from an integer hash, smoothed value
 * noise that wraps at a whole-cell period, four-octave fractal noise and distances to grid lines.
 * Patterns with whole cell counts across the unit square therefore wrap at the edges.
 */
#include "tools/benchmarkscene/BenchmarkTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ts::content
{

namespace
{

// The result depends only on (x, y, seed), so the same cell always gets the same value. It mixes
// the three integers with wrapping unsigned multiplies and xor-shifts, then scales the low 16 bits
// to 0..1 in steps of 1/65535.
float hash(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffu) / 65535.f;
}

// Value noise in 0..1 that tiles every `period` cells.
float tilingNoise(float x, float y, int period, int seed)
{
    // Uses floor rather than truncation so that a negative coordinate lands in the cell to its
    // left.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // Smoothstep weights (3f² − 2f³) flatten the blend at cell corners. For example, fx = 0.25
    // gives sx = 0.15625, and fx = 0.5 gives 0.5.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // The double modulo keeps cell indices in 0..period−1 for negative cells too (−1 with period 4
    // gives 3). Cell `period` wraps to 0, so the last cell blends back into the first.
    const auto at = [&](int cx, int cy)
    { return hash(((cx % period) + period) % period, ((cy % period) + period) % period, seed); };
    const float top = at(x0, y0) * (1 - sx) + at(x0 + 1, y0) * sx;
    const float bottom = at(x0, y0 + 1) * (1 - sx) + at(x0 + 1, y0 + 1) * sx;
    return top * (1 - sy) + bottom * sy;
}

// Four octaves of tiling noise over u, v in 0..1, starting with `cells` cells across.
float fractalNoise(float u, float v, int cells, int seed)
{
    // Weights run 0.5, 0.25, 0.125 and 0.0625, for a total of 0.9375. Dividing by the total keeps
    // the sum in 0..1. Each octave doubles both the cells and the period, so every octave wraps
    // over the same unit square, and `seed + octave` gives each octave different values.
    float sum = 0, weight = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave, cells *= 2, weight *= 0.5f)
    {
        sum += weight * tilingNoise(u * float(cells), v * float(cells), cells, seed + octave);
        total += weight;
    }
    return sum / total;
}

using Shader = std::function<void(float u, float v, float rgba[4])>;

// Samples at texel centres, so u and v stay strictly inside 0..1. Each row writes only its own run
// of texels.
RgbaImage draw(uint32_t width, uint32_t height, const Shader& shader)
{
    // The size is computed in size_t so that a large width × height × 4 does not wrap in 32 bits.
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    parallelFor(height,
                [&](uint32_t y)
                {
                    for (uint32_t x = 0; x < width; ++x)
                    {
                        // Alpha starts at 1, so any shader that leaves c[3] alone yields an opaque
                        // texel.
                        float rgba[4] = {0, 0, 0, 1};
                        shader((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height), rgba);
                        for (int c = 0; c < 4; ++c)
                            image.texels[(size_t(y) * width + x) * 4 + c] =
                                uint8_t(std::clamp(std::lround(rgba[c] * 255.f), 0l, 255l));
                    }
                });
    return image;
}

// Writes only the first three components. t = 0 gives `a` and t = 1 gives `b`.
void mix(float rgba[3], const float a[3], const float b[3], float t)
{
    for (int c = 0; c < 3; ++c)
        rgba[c] = a[c] + (b[c] - a[c]) * t;
}

// Distance to the nearest line of a grid of `count` cells across, in cell units (0 on a line).
float gridDistance(float u, float count)
{
    // This is the fractional part of u·count. For example, u = 0.26 with count 4 gives 1.04, so f
    // = 0.04 and the distance is 0.04.
    const float f = u * count - std::floor(u * count);
    return std::min(f, 1 - f);
}

// A facade tile of 2 x 2 windows: wall with window frames, sills and panes that reflect a little sky.
void facade(float u, float v, float rgba[4], const float wall[3], int seed, bool bricks)
{
    // The noise scales the wall colour by 0.85..1.15.
    const float n = fractalNoise(u, v, 8, seed);
    float colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = wall[c] * (0.85f + 0.3f * n);
    if (bricks)
    {
        // The tile holds 32 brick rows and 16 bricks per row. Odd rows shift by 0.5/16 = 1/32 in
        // u, which is half a brick. Texels within 0.08 of a row line or 0.05 of a column line are
        // mortar, pulled toward a lighter grey.
        const float row = v * 32.f;
        const float shift = (int(row) % 2) * 0.5f;
        if (gridDistance(v, 32.f) < 0.08f || gridDistance(u + shift / 16.f, 16.f) < 0.05f)
            for (float& c : colour)
                c = 0.75f * c + 0.12f;
    }
    // Two window cells across and two down; cu and cv are the 0..1 position inside the current
    // cell.
    const float cu = u * 2 - std::floor(u * 2), cv = v * 2 - std::floor(v * 2); // within one window cell
    // The frame rectangle is 0.04 larger on each side than the pane rectangle. The pane overwrites
    // the frame's inside, leaving a dark border.
    const bool inFrame = cu > 0.2f && cu < 0.8f && cv > 0.18f && cv < 0.78f;
    const bool inPane = cu > 0.24f && cu < 0.76f && cv > 0.22f && cv < 0.74f;
    if (inFrame)
        colour[0] = colour[1] = colour[2] = 0.18f;
    if (inPane)
    {
        // int(u*2) and int(v*2) pick the window cell, so lit rooms glow 80% warm.
        const float lit = hash(int(u * 2), int(v * 2), seed + 7) > 0.5f ? 1.f : 0.f; // some rooms are lit
        // The sky tint grows brighter as cv falls toward 0.
        const float sky[3] = {0.35f + 0.2f * (1 - cv), 0.45f + 0.2f * (1 - cv), 0.6f + 0.15f * (1 - cv)};
        const float warm[3] = {0.9f, 0.75f, 0.45f};
        mix(colour, sky, warm, lit * 0.8f);
        if (std::fabs(cu - 0.5f) < 0.012f) // the mullion
            colour[0] = colour[1] = colour[2] = 0.2f;
    }
    // The sill band (cv 0.78..0.82) starts where the frame ends and is slightly wider than the
    // frame in cu.
    if (cv > 0.78f && cv < 0.82f && cu > 0.18f && cu < 0.82f) // sill
        colour[0] = colour[1] = colour[2] = 0.75f;
    // Copies only RGB; alpha keeps the 1 set by `draw`.
    std::copy(colour, colour + 3, rgba);
}

} // namespace

const std::vector<SceneTexture>& sceneTextures()
{
    // The list is built once on first call. Its order is the order the package and
    // `EncodedSceneTextures::textures` use, so reordering it changes which texture index means
    // which picture.
    static const std::vector<SceneTexture> textures = {
        {"asphalt", false, 1.f},      {"pavement", false, 1.f},    {"grass", false, 1.f},
        {"facadeConcrete", false, 1.f}, {"facadeBrick", false, 1.f}, {"roof", false, 0.5f},
        {"bark", false, 0.25f},       {"leaves", true, 1.f},       {"metal", false, 0.25f},
        {"paintRed", false, 0.125f},  {"paintBlue", false, 0.125f}, {"paintWhite", false, 0.125f},
        {"lampGlow", false, 0.125f},  {"glassClear", true, 0.5f},  {"glassFrosted", true, 0.5f},
    };
    return textures;
}

// Each name has its own branch that returns at once. A name that matches none falls through to the
// last line.
RgbaImage drawSceneTexture(const std::string& name, uint32_t size)
{
    if (name == "asphalt")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        // Grit hashes 997 × 991 cells per unit for a near per-texel speckle on top
                        // of the smooth noise.
                        const float n = fractalNoise(u, v, 16, 1), grit = hash(int(u * 997), int(v * 991), 2);
                        const float g = 0.16f + 0.1f * n + 0.06f * grit;
                        c[0] = g, c[1] = g, c[2] = g * 1.05f;
                    });
    if (name == "pavement")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        const float n = fractalNoise(u, v, 8, 3);
                        // The surface has 4 × 4 slabs; each slab gets a fixed brightness offset of
                        // up to 0.08. Grout lines are 0.025 slab-widths from each slab edge.
                        const float tile = hash(int(u * 4), int(v * 4), 4) * 0.08f;
                        const bool grout = gridDistance(u, 4) < 0.025f || gridDistance(v, 4) < 0.025f;
                        const float g = grout ? 0.32f : 0.55f + 0.15f * n + tile;
                        c[0] = g * 1.02f, c[1] = g, c[2] = g * 0.95f;
                    });
    if (name == "grass")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        const float n = fractalNoise(u, v, 8, 5), blades = hash(int(u * 1021), int(v * 1019), 6);
                        c[0] = 0.18f + 0.15f * n + 0.05f * blades;
                        c[1] = 0.35f + 0.25f * n + 0.08f * blades;
                        c[2] = 0.1f + 0.08f * n;
                    });
    if (name == "facadeConcrete")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        const float wall[3] = {0.62f, 0.6f, 0.56f};
                        facade(u, v, c, wall, 7, false);
                    });
    if (name == "facadeBrick")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        const float wall[3] = {0.55f, 0.28f, 0.2f};
                        facade(u, v, c, wall, 8, true);
                    });
    if (name == "roof")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        const float n = fractalNoise(u, v, 4, 9);
                        // Eight vertical seams across the tile.
                        const bool seam = gridDistance(u, 8) < 0.03f;
                        const float g = seam ? 0.25f : 0.38f + 0.12f * n;
                        c[0] = g, c[1] = g * 0.98f, c[2] = g * 0.95f;
                    });
    if (name == "bark")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        // Scaling u up and v down stretches the noise along v into streaks.
                        const float streak = fractalNoise(u * 4.f, v * 0.5f, 4, 10);
                        c[0] = 0.25f + 0.15f * streak, c[1] = 0.17f + 0.1f * streak, c[2] = 0.1f + 0.05f * streak;
                    });
    if (name == "leaves")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        // Leaves as small rotated ellipses scattered over the card, denser at its centre.
                        float alpha = 0, shade = 0;
                        // Four layers, each offset by a fraction of a cell, each with 6 × 6 cells
                        // of one leaf. Only the first leaf that covers the texel sets alpha and
                        // shade, so earlier layers and neighbours lie on top.
                        for (int layer = 0; layer < 4; ++layer)
                        {
                            // Each cell of a layer holds one leaf, which may reach into its neighbours.
                            const float gx = u * 6 + float(layer) * 0.37f, gy = v * 6 + float(layer) * 0.61f;
                            // Scans the 3 × 3 neighbourhood because a leaf centred in an adjacent
                            // cell can cover this texel.
                            for (int ny = -1; ny <= 1; ++ny)
                                for (int nx = -1; nx <= 1; ++nx)
                                {
                                    const int ix = int(std::floor(gx)) + nx, iy = int(std::floor(gy)) + ny;
                                    const float cx = float(ix) + hash(ix, iy, 20 + layer);
                                    const float cy = float(iy) + hash(ix, iy, 30 + layer);
                                    // The angle is in 0..π, which covers every orientation of an
                                    // ellipse.
                                    const float angle = hash(ix, iy, 40 + layer) * 3.14159f;
                                    const float dx = gx - cx, dy = gy - cy;
                                    const float a = dx * std::cos(angle) + dy * std::sin(angle);
                                    const float b = -dx * std::sin(angle) + dy * std::cos(angle);
                                    // The ellipse has semi-axes of 0.4 and about 0.224 cell units;
                                    // d < 1 means the point is inside it. Shade adds a random tone
                                    // to brightness that grows toward the leaf's middle.
                                    const float d = a * a / 0.16f + b * b / 0.05f;
                                    if (d < 1 && alpha == 0)
                                        alpha = 1, shade = hash(ix, iy, 50 + layer) * 0.5f + 0.5f * (1 - d);
                                }
                        }
                        // Everything beyond radius 0.48 from the centre is cleared, giving the
                        // card a round outline.
                        const float r = std::hypot(u - 0.5f, v - 0.5f);
                        if (r > 0.48f)
                            alpha = 0;
                        c[0] = 0.12f + 0.15f * shade, c[1] = 0.3f + 0.3f * shade, c[2] = 0.08f + 0.08f * shade;
                        c[3] = alpha;
                    });
    if (name == "metal")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        // Noise squeezed in u and stretched in v gives lines that run along u.
                        const float brush = fractalNoise(u * 0.25f, v * 8.f, 8, 11);
                        const float g = 0.45f + 0.15f * brush;
                        c[0] = g, c[1] = g, c[2] = g * 1.04f;
                    });
    if (name == "paintRed" || name == "paintBlue" || name == "paintWhite")
    {
        const float base[3][3] = {{0.7f, 0.08f, 0.06f}, {0.08f, 0.2f, 0.6f}, {0.85f, 0.85f, 0.82f}};
        // Any paint name other than red or blue takes the white row. The lambda keeps a pointer
        // into `base`, which `draw` uses before this branch returns.
        const float* paint = base[name == "paintRed" ? 0 : name == "paintBlue" ? 1 : 2];
        return draw(size, size,
                    [paint](float u, float v, float* c)
                    {
                        const float n = fractalNoise(u, v, 4, 12);
                        // The dark band at v < 0.35 holds two openings. Because gridDistance(u, 2)
                        // > 0.1, they span u 0.05..0.45 and 0.55..0.95.
                        const bool window = v < 0.35f && gridDistance(u, 2) > 0.1f;
                        for (int i = 0; i < 3; ++i)
                            c[i] = window ? 0.1f : paint[i] * (0.9f + 0.2f * n);
                    });
    }
    if (name == "lampGlow")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        // Blue falls faster than green with radius, so the edges are warmer. At a
                        // corner (r ≈ 0.707), green is about 0.64 and blue about 0.27.
                        const float r = std::hypot(u - 0.5f, v - 0.5f);
                        c[0] = 1.f, c[1] = 0.85f - 0.3f * r, c[2] = 0.55f - 0.4f * r;
                    });
    if (name == "glassClear")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        // Opaque frame lines on a 2 × 2 grid. The panes are translucent, with
                        // alpha 0.22..0.30, and carry diagonal streaks from noise over (u+v, v−u).
                        const bool frame = gridDistance(u, 2) < 0.02f || gridDistance(v, 2) < 0.02f;
                        const float streak = fractalNoise(u + v, v - u, 4, 13);
                        c[0] = frame ? 0.2f : 0.55f + 0.1f * streak;
                        c[1] = frame ? 0.22f : 0.7f + 0.1f * streak;
                        c[2] = frame ? 0.25f : 0.8f + 0.1f * streak;
                        c[3] = frame ? 1.f : 0.22f + 0.08f * streak;
                    });
    if (name == "glassFrosted")
        return draw(size, size,
                    [](float u, float v, float* c)
                    {
                        const float n = fractalNoise(u, v, 16, 14);
                        c[0] = 0.85f + 0.1f * n, c[1] = 0.9f + 0.08f * n, c[2] = 0.95f;
                        // Frosted glass alpha varies between 0.55 and 0.75.
                        c[3] = 0.55f + 0.2f * n;
                    });
    // Any unknown name gets an opaque flat magenta picture of the requested size.
    return draw(size, size, [](float, float, float* c) { c[0] = 1, c[1] = 0, c[2] = 1; });
}

} // namespace ts::content

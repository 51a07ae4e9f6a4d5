#pragma once

// Whether a picture of the benchmark scene's plaza shows it lit and shadowed: figures measured on the
// picture and the bounds they must meet. A chain that reads targets nothing wrote shows saturated
// magenta, cyan or red; one whose lit surfaces were refused shows a sky over black; one without its
// shadow maps shows the ground sunlit all over; a window before its first frame shows one colour.

#include "support/XwdScreenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace testsupport
{

struct LitPictureFigures
{
    double litShare = 0;       // pixels of luma 24 or more: not black or near-black
    double sunlitShare = 0;    // of the lower half (the plaza's ground): grey pixels of luma 128 or more
    double shadowedShare = 0;  // of the lower half: grey pixels at most half as bright as the sunlit ones
    double garbageShare = 0;   // saturated magenta, cyan or red pixels
    double topColourShare = 0; // the most common colour, over 16 levels a channel
};

inline int lumaOf(const Rgb& p)
{
    return (54 * p.r + 183 * p.g + 19 * p.b) / 256;
}

// Grey: the plaza's stone, sunlit (warm) or shadowed (lit by the sky, bluish), and little else of the
// lower half: its channels lie within a quarter of the brightest (and 8 steps) of each other, which
// the navy streets, the bricks, the grass and the lamps' glow do not.
inline bool isGrey(const Rgb& p)
{
    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
    return 4 * (high - low) <= high + 32;
}

// Saturated garbage: one or two channels near full and the rest near zero, in the hues undefined
// memory read as colour gives (magenta, cyan, red); the scene's bricks and lamps are far less pure.
inline bool isGarbageColour(const Rgb& p)
{
    const bool high[3] = {p.r >= 200, p.g >= 200, p.b >= 200}, low[3] = {p.r <= 48, p.g <= 48, p.b <= 48};
    const bool magenta = high[0] && low[1] && high[2], cyan = low[0] && high[1] && high[2],
               red = high[0] && low[1] && low[2];
    return magenta || cyan || red;
}

inline LitPictureFigures litPictureFigures(const Screenshot& shot)
{
    LitPictureFigures figures;
    if (shot.empty())
        return figures;
    size_t lit = 0, garbage = 0, most = 0;
    std::unordered_map<uint32_t, size_t> counts;
    for (const Rgb& p : shot.pixels)
    {
        lit += lumaOf(p) >= 24 ? 1 : 0;
        garbage += isGarbageColour(p) ? 1 : 0;
        most =
            std::max(most, ++counts[uint32_t(p.r >> 4) << 8 | uint32_t(p.g >> 4) << 4 | uint32_t(p.b >> 4)]);
    }
    const double count = double(shot.pixels.size());
    figures.litShare = double(lit) / count;
    figures.garbageShare = double(garbage) / count;
    figures.topColourShare = double(most) / count;

    // The ground: grey pixels of the lower half in the sun (luma 128 or more) and in shade (not black,
    // at most half the sunlit ones' mean luma). Ground lit all over, or shaded all over, has few of one.
    const size_t first = size_t(shot.height / 2) * shot.width;
    size_t sunlit = 0, sunlitLuma = 0;
    for (size_t i = first; i < shot.pixels.size(); ++i)
        if (isGrey(shot.pixels[i]) && lumaOf(shot.pixels[i]) >= 128)
            ++sunlit, sunlitLuma += size_t(lumaOf(shot.pixels[i]));
    size_t shadowed = 0;
    if (sunlit > 0)
        for (size_t i = first; i < shot.pixels.size(); ++i)
        {
            const int luma = lumaOf(shot.pixels[i]);
            shadowed +=
                isGrey(shot.pixels[i]) && luma >= 16 && size_t(2 * luma) * sunlit <= sunlitLuma ? 1 : 0;
        }
    const double ground = double(shot.pixels.size() - first);
    figures.sunlitShare = double(sunlit) / ground;
    figures.shadowedShare = double(shadowed) / ground;
    return figures;
}

// The bounds, with the figures measured at timeline frame 2100, 96 x 54, lowest to highest over ten
// pictures: each BC7 package with each chain on lavapipe, and high_etc2 and mobile_astc each with the
// two chains not its own on llvmpipe. Lit 0.913 to 1.000 (the directional-light-only chain draws the
// streets darkest), sunlit ground 0.221 to 0.512 and shadowed ground 0.238 to 0.699 (the high package's
// depth of field blurs its high-end and, on lavapipe, directional-light-only pictures at this size,
// which moves both), garbage 0 in all, top colour 0.084 to 0.367. The bounds leave a wide margin; a
// broken picture misses them by far: black is lit 0, a sky over nothing (lit surfaces refused) has no
// shadowed ground, nor has ground lit all over, and undefined targets give tens of percent of garbage.
struct LitPictureBounds
{
    double minLitShare = 0.8;
    double minSunlitShare = 0.1;
    double minShadowedShare = 0.1;
    double maxGarbageShare = 0.01;
    double maxTopColourShare = 0.6;
};

// The line "<what>: <figure>, bound <bound>" of a bound that does not hold; empty for one that does.
inline std::string missedBound(bool holds, const char* what, double figure, double bound)
{
    char line[160];
    std::snprintf(line, sizeof(line), "%s: %.4f, bound %.4f\n", what, figure, bound);
    return holds ? "" : line;
}

// For hand-made pictures: a sound one (no expected fault) misses no bound, a wrong one misses the bound
// its expected fault names.
inline bool faultsAsExpected(const std::string& faults, const std::string& expectedFault)
{
    return expectedFault.empty() ? faults.empty() : faults.find(expectedFault) != std::string::npos;
}

// What the picture fails, one line a bound missed; empty when it shows the plaza lit and shadowed.
inline std::string litAndShadowedFaults(const LitPictureFigures& figures, const LitPictureBounds& bounds = {})
{
    std::string faults;
    const auto check = [&](bool holds, const char* what, double figure, double bound)
    { faults += missedBound(holds, what, figure, bound); };
    check(figures.litShare >= bounds.minLitShare, "too little lit (not near-black)", figures.litShare,
          bounds.minLitShare);
    check(figures.sunlitShare >= bounds.minSunlitShare, "too little sunlit ground", figures.sunlitShare,
          bounds.minSunlitShare);
    check(figures.shadowedShare >= bounds.minShadowedShare, "too little shadowed ground",
          figures.shadowedShare, bounds.minShadowedShare);
    check(figures.garbageShare <= bounds.maxGarbageShare, "too much saturated magenta, cyan or red",
          figures.garbageShare, bounds.maxGarbageShare);
    check(figures.topColourShare <= bounds.maxTopColourShare, "one colour covers too much",
          figures.topColourShare, bounds.maxTopColourShare);
    return faults;
}

} // namespace testsupport

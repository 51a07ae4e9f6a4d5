// The lit-and-shadowed property the benchmark package pictures are held to, on hand-made pictures of
// the plaza at the tests' size: the one drawn right passes; black, one colour, undefined-memory
// garbage, a sky over nothing, and ground with no shadow or no sun each fail the bound that names it.
// The pictures are kept under the build folder (tests/lit-picture) to look at.

#include "support/LitPicture.h"

#include "support/WindowPicture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{

using testsupport::Rgb;
using testsupport::Screenshot;

constexpr unsigned kWidth = 96, kHeight = 54;

// A dither of a few steps that gives the hand-made pictures many colours, as drawn ones have.
int dither(unsigned x, unsigned y)
{
    return int((x * 7 + y * 13) % 5);
}

Screenshot picture(const std::function<Rgb(unsigned, unsigned)>& colourAt)
{
    return testsupport::paintedPicture(kWidth, kHeight, colourAt);
}

// Colours of the frame the packages are shown at (read from the drawn pictures).
Rgb wall(unsigned x, unsigned y)
{
    const bool window = x % 8 >= 3 && x % 8 < 6 && y % 9 >= 2 && y % 9 < 6;
    const int d = dither(x, y);
    return window ? Rgb{40 + d, 50 + d, 80 + d} : Rgb{105 + d, 108 + d, 114 + d};
}
Rgb sunlitStone(unsigned x, unsigned y)
{
    const int d = dither(x, y);
    return {200 + d, 194 + d, 178 + d};
}
Rgb shadedStone(unsigned x, unsigned y)
{
    const int d = dither(x, y);
    return {52 + d, 58 + d, 66 + d};
}

// Walls above, then a navy street, then the plaza with the buildings' shadow across it diagonally.
Rgb plaza(unsigned x, unsigned y, bool sun, bool shadow)
{
    if (y < 24)
        return wall(x, y);
    if (y < 28)
        return Rgb{20, 25, 45};
    const bool inShadow = shadow && (!sun || 3 * x > 2 * (kWidth - 1) - 2 * (y - 28) + kWidth / 3);
    return inShadow ? shadedStone(x, y) : sunlitStone(x, y);
}

struct Case
{
    const char* name;
    Screenshot shot;
    const char* fault; // a bound missed, as the faults name it; empty for a picture that passes
};

TEST(LitPicture, OnlyThePlazaLitAndShadowedPasses)
{
    const Case cases[] = {
        {"lit and shadowed", picture([](unsigned x, unsigned y) { return plaza(x, y, true, true); }), ""},
        {"black",
         picture(
             [](unsigned, unsigned) {
                 return Rgb{0, 0, 0};
             }),
         "too little lit"},
        {"one colour",
         picture(
             [](unsigned, unsigned) {
                 return Rgb{128, 128, 128};
             }),
         "one colour covers"},
        {"garbage over a fifth of it",
         picture(
             [](unsigned x, unsigned y)
             {
                 const Rgb garbage[] = {{255, 0, 255}, {0, 255, 255}, {255, 0, 0}};
                 return (x * 7 + y * 3) % 5 == 0 ? garbage[(x + y) % 3] : plaza(x, y, true, true);
             }),
         "saturated magenta, cyan or red"},
        {"sky over black",
         picture(
             [](unsigned x, unsigned y) {
                 return y < kHeight / 2 ? Rgb{120, 160 + int(x % 7), 210} : Rgb{};
             }),
         "too little sunlit ground"},
        {"ground lit without any shadow",
         picture([](unsigned x, unsigned y) { return plaza(x, y, true, false); }),
         "too little shadowed ground"},
        {"ground shaded all over", picture([](unsigned x, unsigned y) { return plaza(x, y, false, true); }),
         "too little sunlit ground"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::savePicture(c.shot, std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "lit-picture" /
                                             (std::string(c.name) + ".png"));
        const testsupport::LitPictureFigures figures = testsupport::litPictureFigures(c.shot);
        const std::string faults = testsupport::litAndShadowedFaults(figures);
        EXPECT_TRUE(testsupport::faultsAsExpected(faults, c.fault)) << faults;
    }
}

} // namespace

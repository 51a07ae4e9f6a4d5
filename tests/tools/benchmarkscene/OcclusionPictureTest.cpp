// The occlusion property the benchmark package pictures are held to, on hand-made pairs of pictures (the
// frame without the occlusion, then with it): creases darkened pass; a pair alike (an occlusion that
// reads targets nothing wrote), brightened edges, darkened open ground and pictures that cannot be
// compared each fail the bound that names it. The pictures are kept under the build folder
// (tests/occlusion-picture) to look at.

#include "support/OcclusionPicture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{

using testsupport::Rgb;
using testsupport::Screenshot;

constexpr unsigned kWidth = 160, kHeight = 90;

Screenshot picture(const std::function<Rgb(unsigned, unsigned)>& colourAt, unsigned width = kWidth)
{
    return testsupport::paintedPicture(width, kHeight, colourAt);
}

// Walls above and the ground below, with the pixels' own small variations as a drawn frame has.
Rgb scene(unsigned x, unsigned y)
{
    const int d = int((x * 7 + y * 13) % 5);
    return y < kHeight / 2 ? Rgb{105 + d, 108 + d, 114 + d} : Rgb{180 + d, 174 + d, 160 + d};
}

// Darker by `levels` where the walls meet the ground (a band of four rows) and in the picture's right
// third above the ground (foliage), as the occlusion darkens.
Rgb occluded(unsigned x, unsigned y, int levels)
{
    const Rgb p = scene(x, y);
    const bool crease = y >= kHeight / 2 - 2 && y < kHeight / 2 + 2;
    const bool foliage = 3 * x >= 2 * kWidth && y < kHeight / 2;
    const int dark = crease || foliage ? levels : 0;
    return {p.r - dark, p.g - dark, p.b - dark};
}

struct Case
{
    const char* name;
    Screenshot withOcclusion;
    Screenshot withoutOcclusion;
    const char* fault; // a bound missed, as the faults name it; empty for a pair that passes
};

TEST(OcclusionPicture, OnlyCreasesDarkenedPass)
{
    const Screenshot plain = picture(scene);
    const Case cases[] = {
        {"creases darkened", picture([](unsigned x, unsigned y) { return occluded(x, y, 6); }), plain, ""},
        {"alike", plain, plain, "too little darkened"},
        {"darkened by a level", picture([](unsigned x, unsigned y) { return occluded(x, y, 1); }), plain,
         "too little darkened"},
        {"edges brightened",
         picture(
             [](unsigned x, unsigned y)
             {
                 const Rgb p = occluded(x, y, 6);
                 return x % 16 == 0 && y < kHeight / 2 ? Rgb{p.r + 12, p.g + 12, p.b + 12} : p;
             }),
         plain, "brightened by the occlusion"},
        {"everything darkened",
         picture(
             [](unsigned x, unsigned y)
             {
                 const Rgb p = scene(x, y);
                 return Rgb{p.r - 6, p.g - 6, p.b - 6};
             }),
         plain, "open ground changed"},
        {"another size", picture([](unsigned x, unsigned y) { return occluded(x, y, 6); }, kWidth / 2), plain,
         "too little darkened"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder =
            std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "occlusion-picture";
        testsupport::savePicture(c.withOcclusion, folder / (std::string(c.name) + ".png"));
        const testsupport::OcclusionFigures figures =
            testsupport::occlusionFigures(c.withoutOcclusion, c.withOcclusion);
        const std::string faults = testsupport::occlusionFaults(figures);
        EXPECT_TRUE(testsupport::faultsAsExpected(faults, c.fault)) << faults;
    }
}

} // namespace

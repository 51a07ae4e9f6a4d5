// The conservative morphological anti-aliasing on the device, in place on four 8-bit channels, with
// one-channel edge images, and through its blended copy onto half floats: a flat image has no edges
// and stays exactly as it was; a hard diagonal edge gets in-between values along the edge only.

#include "PostProcessChain.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"

namespace
{

const auto* const displayEnvironment =
    ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using namespace routinetest;

// Odd on purpose: the last block of each row and column covers three pixels.
constexpr uint32_t kWidth = 63, kHeight = 41;

struct Variant
{
    uint32_t format;
    bool r8Edges;
    const char* name;
};
const Variant kVariants[] = {
    {kBytes, false, "in_place"}, {kBytes, true, "r8_edges"}, {kHalfFloats, false, "copy"}};

class MorphologicalAADeviceTest : public PostProcessChainTest
{
  protected:
    void SetUp() override
    {
        PostProcessChainTest::SetUp();
        openWithPattern(kWidth, kHeight);
    }

    // The pattern anti-aliased by that variant: red of every pixel, 0 to 1. The in-place result is a
    // storage image, which the read-back (like the presenter) does not take directly: a routine that
    // changes nothing (a chromatic aberration of offset 0) samples it first.
    std::vector<double> antiAlias(const Variant& variant, const Pattern& pattern, const std::string& picture)
    {
        auto* aa = new ConservativeMorphologicalAARoutine(variant.format, variant.r8Edges);
        std::function<RenderRoutine*(ChainPipeline&)> chain = patternInto(variant.format, pattern, aa);
        if (variant.format == kBytes)
            chain = [=](ChainPipeline& p) -> RenderRoutine*
            {
                auto* source = new PatternRoutine(kBytes, pattern);
                auto* reader = new ChromaticAberrationRoutine(kBytes);
                reader->setChannelOffsets(0.0f, 0.0f, 0.0f);
                p.addRoutine(source);
                p.addRoutine(aa);
                p.addRoutine(reader);
                p.connect(source, ConnectionSemantic::Color, aa, ConnectionSemantic::Color);
                p.connect(aa, ConnectionSemantic::Color, reader, ConnectionSemantic::Color);
                return reader;
            };
        std::vector<double> red(kWidth * kHeight);
        if (variant.format == kBytes)
        {
            const std::vector<uint8_t> bytes = run(kWidth, kHeight, chain, picture);
            for (size_t i = 0; i < red.size(); ++i)
                red[i] = bytes[i * 4] / 255.0;
        }
        else
        {
            const std::vector<float> values = runHalfFloats(kWidth, kHeight, chain, picture);
            for (size_t i = 0; i < red.size(); ++i)
                red[i] = values[i * 4];
        }
        return red;
    }
};

TEST_F(MorphologicalAADeviceTest, FlatImageStaysAsItWas)
{
    Pattern flat;
    flat.colour[0] = 0.6f, flat.colour[1] = 0.4f, flat.colour[2] = 0.2f;
    for (const Variant& variant : kVariants)
    {
        const std::vector<double> red = antiAlias(variant, flat, std::string("aa_flat_") + variant.name);
        for (size_t i = 0; i < red.size(); ++i)
            ASSERT_NEAR(red[i], 0.6, 0.5 / 255)
                << variant.name << ", pixel " << i % kWidth << ", " << i / kWidth;
    }
}

TEST_F(MorphologicalAADeviceTest, HardDiagonalEdgeIsSoftenedAlongTheEdgeOnly)
{
    // White right of x = 10 + y / 2 (pixel centres), a staircase of two-pixel steps.
    Pattern diagonal;
    diagonal.kind = Pattern::Diagonal;
    diagonal.colour[0] = diagonal.colour[1] = diagonal.colour[2] = 1.0f;
    diagonal.spot[0] = 10.0f;
    diagonal.scale = 0.5f;
    const auto distanceToEdge = [](uint32_t x, uint32_t y) { return (x + 0.5) - (10.0 + (y + 0.5) * 0.5); };
    for (const Variant& variant : kVariants)
    {
        const std::vector<double> red =
            antiAlias(variant, diagonal, std::string("aa_diagonal_") + variant.name);
        int softenedRows = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            bool softened = false;
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const double value = red[y * kWidth + x];
                const double input = distanceToEdge(x, y) > 0 ? 1.0 : 0.0;
                if (std::abs(distanceToEdge(x, y)) > 2.5) // away from the edge nothing changes
                {
                    ASSERT_NEAR(value, input, 0.5 / 255) << variant.name << ", pixel " << x << ", " << y;
                }
                softened = softened || (value > 0.05 && value < 0.95);
            }
            softenedRows += softened;
        }
        // Nearly every row's step gets in-between values.
        EXPECT_GE(softenedRows, int(kHeight) - 2) << variant.name;
    }
}

} // namespace

// The depth of field on the device, fed the pattern card over a far plane (depth cleared to 1): in
// focus it leaves the card as it was; focused near, the far plane is blurred, and a bright spot
// spreads over the bokeh's shape.

#include "PostProcessChain.h"
#include "renderpipeline/DepthOfFieldRoutine.h"

namespace
{

const auto* const displayEnvironment =
    ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using namespace routinetest;

constexpr uint32_t kWidth = 64, kHeight = 48;

class DepthOfFieldDeviceTest : public PostProcessChainTest
{
  protected:
    // The card and the far plane into a depth of field with these ranges, read back as floats.
    std::vector<float> blur(const float nearRange[2], const float farRange[2], const std::string& picture)
    {
        auto* dof = new DepthOfFieldRoutine(kHalfFloats, 5);
        dof->setNearRange(nearRange[0], nearRange[1]);
        dof->setFarRange(farRange[0], farRange[1]);
        const auto chain = [dof](ChainPipeline& p) -> RenderRoutine*
        {
            Pattern card;
            card.kind = Pattern::Card;
            auto* depth = new FarDepthRoutine;
            auto* source = new PatternRoutine(kHalfFloats, card);
            p.addRoutine(depth);
            p.addRoutine(source);
            p.addRoutine(dof);
            p.connect(depth, ConnectionSemantic::Depth, 0, dof, ConnectionSemantic::Depth, 0);
            p.connect(source, ConnectionSemantic::Color, 0, dof, ConnectionSemantic::Color, 0);
            return dof;
        };
        FrameConstants view;
        view.nearPlane = 0.1f;
        view.farPlane = 100.0f;
        return runHalfFloats(kWidth, kHeight, chain, picture, view);
    }

    // The card as the pattern shader draws it, channel c of pixel (x, y).
    static double cardAt(uint32_t x, uint32_t y, int c)
    {
        const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
        const double bands = std::floor((u + v) * 4.0) * 0.375;
        const double card[4] = {u, v, bands - std::floor(bands), 1.0};
        return card[c];
    }

    // The summed change of blue from each pixel to its right neighbour: large for the card's bands.
    template <class Pixel> static double blueVariation(Pixel pixel)
    {
        double sum = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x + 1 < kWidth; ++x)
                sum += std::abs(pixel(x + 1, y) - pixel(x, y));
        return sum;
    }
};

TEST_F(DepthOfFieldDeviceTest, EverythingInFocusLeavesTheImageAsItWas)
{
    openWithPattern(kWidth, kHeight);
    // The far plane at 100 lies between the near field (ending at 0.2) and the far field (from 1000).
    const float nearRange[2] = {0.1f, 0.2f}, farRange[2] = {1000.0f, 2000.0f};
    const std::vector<float> values = blur(nearRange, farRange, "depth_of_field_in_focus");
    double worst = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(values[(y * kWidth + x) * 4 + c] - cardAt(x, y, c)));
    // Half floats hold the card to within 1e-3.
    EXPECT_LE(worst, 1e-3);
}

TEST_F(DepthOfFieldDeviceTest, NearFocusBlursTheFarPlane)
{
    openWithPattern(kWidth, kHeight);
    // Focused at 2: the far field runs from 2 to 5, so the plane at 100 is blurred in full.
    const float nearRange[2] = {0.0f, 0.0f}, farRange[2] = {2.0f, 5.0f};
    const std::vector<float> values = blur(nearRange, farRange, "depth_of_field_far_blurred");
    for (float value : values)
        ASSERT_TRUE(std::isfinite(value));
    const double input = blueVariation([](uint32_t x, uint32_t y) { return cardAt(x, y, 2); });
    const double output =
        blueVariation([&](uint32_t x, uint32_t y) { return double(values[(y * kWidth + x) * 4 + 2]); });
    // The bands' hard steps are spread out: far less change from pixel to pixel.
    EXPECT_LT(output, 0.5 * input) << input << " -> " << output;
    // Blurring moves colour but keeps the image's overall brightness (within 10 %) in every channel.
    for (int c = 0; c < 3; ++c)
    {
        double in = 0, out = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                in += cardAt(x, y, c);
                out += values[(y * kWidth + x) * 4 + c];
            }
        EXPECT_NEAR(out / in, 1.0, 0.1) << "channel " << c;
    }
}

TEST_F(DepthOfFieldDeviceTest, BrightSpotSpreadsOverTheBokehPolygon)
{
    openWithPattern(kWidth, kWidth);
    // The lit area around a spot on the blurred far plane, for a circular and a five-cornered bokeh.
    const auto litPixels = [&](uint32_t corners)
    {
        auto* dof = new DepthOfFieldRoutine(kHalfFloats, corners);
        dof->setNearRange(0.0f, 0.0f);
        dof->setFarRange(2.0f, 5.0f);
        dof->setMaxFarCoC(12.0f);
        const auto chain = [dof](ChainPipeline& p) -> RenderRoutine*
        {
            Pattern spot;
            spot.kind = Pattern::Spot;
            spot.spot[0] = spot.spot[1] = kWidth / 2;
            spot.colour[0] = spot.colour[1] = spot.colour[2] = 200.0f;
            auto* depth = new FarDepthRoutine;
            auto* source = new PatternRoutine(kHalfFloats, spot);
            p.addRoutine(depth);
            p.addRoutine(source);
            p.addRoutine(dof);
            p.connect(depth, ConnectionSemantic::Depth, 0, dof, ConnectionSemantic::Depth, 0);
            p.connect(source, ConnectionSemantic::Color, 0, dof, ConnectionSemantic::Color, 0);
            return dof;
        };
        FrameConstants view;
        view.nearPlane = 0.1f;
        view.farPlane = 100.0f;
        const std::vector<float> values =
            runHalfFloats(kWidth, kWidth, chain, "depth_of_field_bokeh_" + std::to_string(corners), view);
        int lit = 0;
        for (size_t i = 0; i < values.size(); i += 4)
            lit += values[i] > 0.05f;
        return lit;
    };
    const int circle = litPixels(0), pentagon = litPixels(5);
    // Spread over many pixels; a regular pentagon in the circle covers 3/4 of it (5/2 sin 72 / pi), a
    // little more here, where the flood fill's soft rim adds the same band around both.
    EXPECT_GT(circle, 400);
    const double ratio = double(pentagon) / circle;
    EXPECT_GT(ratio, 0.65) << pentagon << " of " << circle;
    EXPECT_LT(ratio, 0.9) << pentagon << " of " << circle;
}

} // namespace

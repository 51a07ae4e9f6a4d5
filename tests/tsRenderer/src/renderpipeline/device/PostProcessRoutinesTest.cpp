// The post-processing routines on the device, each fed a small synthetic image drawn by a pattern
// routine and read back: the tonemap against its curve computed on the CPU, the adaptive exposure of
// flat images, and what each routine leaves unchanged at its neutral setting and changes otherwise.
// Tolerances: one step of an 8-bit channel, 1 % of a half-float value.

#include "PostProcessChain.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ColorGradingRoutine.h"
#include "renderpipeline/FullscreenRoutine.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"
#include "scene/SceneMath.h"
#include "tools/scenebuilder/PostProcessTextures.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace
{

const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using namespace routinetest;
using namespace ts::content;

// The pattern card as the pattern shader writes it into 8 bits, at the centre of pixel (x, y).
std::array<double, 4> cardAt(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const double u = (x + 0.5) / width, v = (y + 0.5) / height;
    const double bands = std::floor((u + v) * 4.0) * 0.375;
    return {std::round(u * 255), std::round(v * 255), std::round((bands - std::floor(bands)) * 255), 255};
}

// A grey spot of that value in the one pixel (at, at) of a black image.
Pattern spotPattern(uint32_t at, float value)
{
    Pattern spot;
    spot.kind = Pattern::Spot;
    spot.spot[0] = spot.spot[1] = static_cast<float>(at);
    spot.colour[0] = spot.colour[1] = spot.colour[2] = value;
    return spot;
}

// Red of pixel (x, y) of an RGBA image read as floats.
float redAt(const std::vector<float>& values, uint32_t width, uint32_t x, uint32_t y)
{
    return values[(y * width + x) * 4];
}

// The largest difference of any channel of an RGBA8 image from the card.
double worstDeviationFromCard(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    double worst = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst,
                                 std::abs(pixels[(y * width + x) * 4 + c] - cardAt(x, y, width, height)[c]));
    return worst;
}

class PostProcessRoutinesTest : public PostProcessChainTest
{
  protected:
    // Every effect of the routines, the pattern, and the two textures (the colour table as given).
    void openWith(uint32_t width, uint32_t height, const ColorGrade& grade = benchmarkColorGrade)
    {
        std::vector<EffectDesc> effects = routineEffects();
        EffectDesc pattern =
            fullscreenEffect("testPostProcessPattern", "test/postProcessPattern.frag.spv", true);
        pattern.bindings.erase(pattern.bindings.begin()); // no input image
        effects.push_back(pattern);
        open(width, height, effects,
             {{"vignette", rgbaTexture(kVignetteSize, kVignetteSize, {vignettePixels()})},
              {"colorGradient",
               rgbaTexture(kColorGradientWidth, kColorGradientHeight, {colorGradientPixels(grade)})}});
    }
};

// The filmic curve of the tonemap's parameters, white scale mapped to 1.
struct Curve
{
    float key = 0.8f, white = 2.0f, a = 0.4f, b = 0.08f, c = 0.1f, d = 0.45f, e = 0.01f, f = 0.3f;

    void applyTo(TonemapRoutine& t) const
    {
        t.luminanceKey = key, t.whiteScale = white, t.shoulderStrength = a, t.linearStrength = b;
        t.linearAngle = c, t.toeStrength = d, t.toeNumerator = e, t.toeDenominator = f;
    }
    double raw(double x) const { return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f; }
    double operator()(double x, double exposure) const
    {
        return raw(std::max(x * exposure, 0.0)) / raw(white);
    }
};

TEST_F(PostProcessRoutinesTest, TonemapMapsAnHdrRampOntoItsCurve)
{
    constexpr uint32_t width = 64, height = 8;
    openWith(width, height);
    const Curve curve;
    auto* tonemap = new TonemapRoutine(kBytes, false, {1, 1});
    curve.applyTo(*tonemap);
    Pattern ramp;
    ramp.kind = Pattern::Ramp;
    ramp.colour[0] = 1.0f, ramp.colour[1] = 0.5f, ramp.colour[2] = 0.25f;
    ramp.scale = 8.0f; // red from 0 to 8 across the image
    const std::vector<uint8_t> pixels =
        run(width, height, patternInto(kHalfFloats, ramp, tonemap), "tonemap_ramp");

    double worst = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const double hdr = ramp.colour[c] * ramp.scale * (x + 0.5) / width;
                const double expected = std::clamp(curve(hdr, curve.key), 0.0, 1.0) * 255.0;
                worst = std::max(worst, std::abs(pixels[(y * width + x) * 4 + c] - expected));
            }
    EXPECT_LE(worst, 1.0);
    // The ramp climbs: the right edge is far brighter than the left.
    EXPECT_GT(pixels[(width - 1) * 4], pixels[0] + 150);
}

TEST_F(PostProcessRoutinesTest, AdaptiveTonemapExposesFlatImagesByTheirOwnLuminance)
{
    // An odd size, so that the luminance levels do not divide the image evenly.
    constexpr uint32_t width = 61, height = 37;
    openWith(width, height);
    const Curve curve;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (float brightness : {0.5f, 2.0f, 8.0f})
    {
        auto* tonemap = new TonemapRoutine(kHalfFloats, true, {1, 1});
        curve.applyTo(*tonemap);
        tonemap->autoExposureRatio = 1.0f;
        Pattern flat;
        flat.colour[0] = 1.0f * brightness, flat.colour[1] = 0.6f * brightness,
        flat.colour[2] = 0.3f * brightness;
        const std::vector<float> values =
            runHalfFloats(width, height, patternInto(kHalfFloats, flat, tonemap),
                          "tonemap_adaptive_" + std::to_string(int(brightness * 10)));
        // Exposed by key / average luminance, with the average that of the image itself.
        const double luminance =
            flat.colour[0] * weights[0] + flat.colour[1] * weights[1] + flat.colour[2] * weights[2];
        double worst = 0;
        for (size_t i = 0; i < values.size(); i += 4)
            for (int c = 0; c < 3; ++c)
            {
                const double expected = curve(flat.colour[c], curve.key / luminance);
                worst = std::max(worst, std::abs(values[i + c] - expected) / expected);
            }
        EXPECT_LE(worst, 0.01) << "brightness " << brightness;
    }
}

TEST_F(PostProcessRoutinesTest, IdentityColorGradientLeavesTheImageUnchanged)
{
    constexpr uint32_t width = 48, height = 32;
    openWith(width, height, [](const std::array<float, 3>& c) { return c; });
    Pattern card;
    card.kind = Pattern::Card;
    const std::vector<uint8_t> pixels =
        run(width, height, patternInto(kBytes, card, new ColorGradingRoutine(kBytes, false)),
            "color_grading_identity");
    EXPECT_LE(worstDeviationFromCard(pixels, width, height), 1.0);
}

TEST_F(PostProcessRoutinesTest, VignetteAndChromaticAberrationChangeNothingAtZero)
{
    constexpr uint32_t width = 64, height = 48;
    openWith(width, height);
    Pattern card;
    card.kind = Pattern::Card;
    const auto chain = [&](float offset, float intensity)
    {
        return [=](ChainPipeline& p) -> RenderRoutine*
        {
            auto* source = new PatternRoutine(kBytes, card);
            auto* aberration = new ChromaticAberrationRoutine(kBytes);
            aberration->setChannelOffsets(offset, 0.0f, -offset);
            auto* vignette = new VignetteRoutine(kBytes);
            vignette->setIntensity(intensity);
            p.addRoutine(source);
            p.addRoutine(aberration);
            p.addRoutine(vignette);
            p.connect(source, ConnectionSemantic::Color, aberration, ConnectionSemantic::Color);
            p.connect(aberration, ConnectionSemantic::Color, vignette, ConnectionSemantic::Color);
            return vignette;
        };
    };
    const auto channel = [&](const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y, int c)
    { return double(pixels[(y * width + x) * 4 + c]); };

    const std::vector<uint8_t> neutral = run(width, height, chain(0.0f, 0.0f), "vignette_aberration_zero");
    EXPECT_LE(worstDeviationFromCard(neutral, width, height), 1.0);

    // At full strength the corners darken and red and blue part from green towards the edges, while
    // the middle stays as it was.
    const std::vector<uint8_t> strong = run(width, height, chain(0.05f, 1.0f), "vignette_aberration_strong");
    EXPECT_LT(channel(strong, width - 1, height - 1, 0), 0.5 * channel(neutral, width - 1, height - 1, 0));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channel(strong, width / 2, height / 2, c), channel(neutral, width / 2, height / 2, c),
                    2.0);
    double redShift = 0;
    for (uint32_t x = 0; x < width / 4; ++x)
        redShift = std::max(redShift,
                            std::abs(channel(strong, x, height / 2, 0) - channel(neutral, x, height / 2, 0)));
    EXPECT_GT(redShift, 1.0);
}

TEST_F(PostProcessRoutinesTest, BloomAtRatioZeroChangesNothingAndSpreadsABrightPixel)
{
    constexpr uint32_t width = 32, height = 32;
    openWith(width, height);
    const Pattern spot = spotPattern(16, 16.0f);
    const auto at = [&](const std::vector<float>& values, uint32_t x, uint32_t y)
    { return redAt(values, width, x, y); };

    for (float ratio : {0.0f, 1.0f})
    {
        auto* bloom = new BloomRoutine(false, kHalfFloats);
        bloom->blendRatio = ratio;
        const std::vector<float> values = runHalfFloats(width, height, patternInto(kHalfFloats, spot, bloom),
                                                        ratio == 0.0f ? "bloom_ratio_zero" : "bloom_spot");
        for (float value : values)
            ASSERT_TRUE(std::isfinite(value));
        if (ratio == 0.0f)
        {
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    ASSERT_EQ(at(values, x, y), (x == 16 && y == 16) ? 16.0f : 0.0f) << x << ", " << y;
            continue;
        }
        EXPECT_GE(at(values, 16, 16), 16.0f);
        for (int d : {1, 2, 3})
            for (auto [x, y] :
                 {std::pair{16 + d, 16}, std::pair{16 - d, 16}, std::pair{16, 16 + d}, std::pair{16, 16 - d}})
                EXPECT_GT(at(values, uint32_t(x), uint32_t(y)), 0.01f) << x << ", " << y;
        EXPECT_EQ(at(values, 0, 0), 0.0f); // beyond the blur's reach
    }
}

TEST_F(PostProcessRoutinesTest, LightRaysAtExposureZeroChangeNothingAndOtherwiseStreamFromTheLight)
{
    constexpr uint32_t width = 64, height = 64;
    openWith(width, height);
    const Pattern spot = spotPattern(32, 64.0f);
    // The camera looks along -z; the sun shines along +z, so it sits in the middle of the far plane.
    FrameConstants view;
    view.projection = view.clipProjection =
        math::perspective(std::numbers::pi_v<float> / 2, 1.0f, 0.1f, 100.0f);
    view.farPlane = 100.0f;
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    const auto at = [&](const std::vector<float>& values, uint32_t x, uint32_t y)
    { return redAt(values, width, x, y); };

    for (float exposure : {0.0f, 0.3f})
    {
        auto* rays = new ScreenSpaceLightRaysRoutine(kHalfFloats, 1);
        rays->setLightPosDir(ahead, true);
        rays->setExposure(exposure);
        rays->setSampleDensity(1.0f); // every ray runs all the way to the light
        const auto chain = [&](ChainPipeline& p) -> RenderRoutine*
        {
            auto* depth = new FarDepthRoutine;
            auto* source = new PatternRoutine(kHalfFloats, spot);
            p.addRoutine(depth);
            p.addRoutine(source);
            p.addRoutine(rays);
            p.connect(depth, ConnectionSemantic::Depth, 0, rays, ConnectionSemantic::Depth, 0);
            p.connect(source, ConnectionSemantic::Color, 0, rays, ConnectionSemantic::Color, 0);
            p.connect(source, ConnectionSemantic::Color, 0, rays, ConnectionSemantic::Color, 1);
            return rays;
        };
        const std::vector<float> values =
            runHalfFloats(width, height, chain, exposure == 0.0f ? "light_rays_off" : "light_rays", view);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const float input = (x == 32 && y == 32) ? 64.0f : 0.0f;
                if (exposure == 0.0f)
                    ASSERT_EQ(at(values, x, y), input) << x << ", " << y;
                else
                    ASSERT_GE(at(values, x, y), input) << x << ", " << y; // rays only ever add light
            }
        if (exposure == 0.0f)
            continue;
        // Around the light the rays brighten the dark, and more so near it than far from it.
        for (auto [x, y] :
             {std::pair{36u, 32u}, std::pair{28u, 32u}, std::pair{32u, 36u}, std::pair{35u, 35u}})
        {
            EXPECT_GT(at(values, x, y), 0.01f) << x << ", " << y;
            EXPECT_GT(at(values, x, y), 2.0f * at(values, 0, 0)) << x << ", " << y;
        }
    }
}

} // namespace

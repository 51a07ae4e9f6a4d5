/*
 * Checks that ProgressBarBase::init takes the bar width from the "Resolution" config variable's
 * width and the static barHeight from its height. Bar only stubs advance so that the base can be
 * built.
 */
#include "ProgressBarBase.h"

#include "app/ConfigVariableStore.h"

#include <gtest/gtest.h>

namespace
{

struct Bar : ProgressBarBase
{
    void advance() override {}
};

// The height is the resolution's height times 0.0416, truncated.
TEST(ProgressBarBase, InitTakesLengthAndHeightFromTheResolution)
{
    const struct
    {
        int32_t width, height;
        int barHeight;
    } cases[] = {{1920, 1080, 44}, {1280, 720, 29}, {800, 600, 24}, {64, 10, 0}};
    // For example, 1080 × 0.0416 = 44.93 truncates to 44, and 10 × 0.0416 = 0.416 truncates to 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        ConfigVariableStore::instance().add<Int2>("Resolution", Int2{c.width, c.height});
        Bar bar;
        bar.init();
        EXPECT_EQ(bar.width, static_cast<float>(c.width));
        EXPECT_EQ(ProgressBarBase::barHeight, c.barHeight);
    }
}

} // namespace

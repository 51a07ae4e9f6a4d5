#include "scene/ClipSpaceCorrection.h"

#include <gtest/gtest.h>

// OpenGL clips depth at -1..1 already: the correction leaves the projection as it is.
TEST(ClipSpaceCorrection, IsIdentity)
{
    const Mat4 identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ts::clipSpaceCorrection()[i], identity[i]);
}

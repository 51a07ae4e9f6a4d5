/*
 * Tests for parseSceneDescription. The benchmark scene shipped in the source tree must read with
 * its frame count, both qualities and its shots. A small text with a comment line, a blank line
 * and a trailing comment must place each value in its field. Each bad line must fail with an error
 * that starts "line N:" and must leave the output untouched.
 */
#include "support/TemporaryFolder.h" // readTextFile
#include "tools/benchmarkscene/SceneDescription.h"

#include <gtest/gtest.h>

namespace
{

using ts::content::parseSceneDescription;
using ts::content::SceneDescription;

const char* const kMinimal = "frames 600\n"
                             "city 3 30 8\n"
                             "block plaza 0 0\nblock park 1 0\nblock pavilion -1 0\n"
                             "quality high highend 2 15 8 4 2 64\n"
                             "shot 0 50 40  0 10 -20  0 10 20  0 0 0  0 0 0\n";

TEST(SceneDescription, TheBenchmarkSceneReadsWithItsShotsInOrderAndBothQualities)
{
    SceneDescription scene;
    std::string error;
    // Reads the real scene file, so this test fails when the content file breaks the parser's
    // rules, not only when the parser changes.
    ASSERT_TRUE(parseSceneDescription(readTextFile(std::string(CORVANE_SOURCE_DIR) + "/content/scene/benchmark.scene"),
                                      &scene, &error))
        << error;
    EXPECT_EQ(scene.frames, 7200u);
    ASSERT_EQ(scene.qualities.count("high"), 1u);
    ASSERT_EQ(scene.qualities.count("mobile"), 1u);
    EXPECT_LT(scene.qualities["mobile"].textureSize, scene.qualities["high"].textureSize);
    EXPECT_LT(scene.qualities["mobile"].plazaLights, scene.qualities["high"].plazaLights);
    EXPECT_TRUE(scene.qualities["high"].highEnd);
    EXPECT_FALSE(scene.qualities["mobile"].highEnd);
    ASSERT_GE(scene.shots.size(), 4u);
    EXPECT_EQ(scene.shots[0].firstFrame, 0u);
}

TEST(SceneDescription, CommentsAndBlankLinesAreSkippedAndValuesLand)
{
    SceneDescription scene;
    std::string error;
    // The sun line ends in a "# noon" comment after its values. The third value of the shot ("40")
    // must land in fovTo and the ninth ("20") in cameraTo.z.
    ASSERT_TRUE(parseSceneDescription(std::string("# heading\n\n") + kMinimal + "sun 0 -1 0  1 0.5 0.25  2 # noon\n",
                                      &scene, &error))
        << error;
    EXPECT_EQ(scene.blocksPerSide, 3u);
    EXPECT_EQ(scene.park.column, 1);
    EXPECT_FLOAT_EQ(scene.sunColour.z, 0.25f);
    EXPECT_FLOAT_EQ(scene.shots[0].fovTo, 40.f);
    EXPECT_FLOAT_EQ(scene.shots[0].cameraTo.z, 20.f);
}

TEST(SceneDescription, EveryBadLineIsNamedWithItsNumberAndNothingIsTaken)
{
    struct Case
    {
        std::string text;
        std::string error;
    } cases[] = {
        {std::string(kMinimal) + "tower 3\n", "line 8: unknown keyword \"tower\""},
        {std::string(kMinimal) + "frames\n", "line 8: \"frames\" needs other values"},
        {std::string(kMinimal) + "seed 4 5\n", "line 8: unexpected \"5\" after the values of \"seed\""},
        {std::string(kMinimal) + "block garden 0 1\n", "line 8: unknown block kind \"garden\""},
        {std::string(kMinimal) + "quality low lowend 1 10 4 4 4 100\n", "line 8: \"quality\" needs other values"},
        {std::string(kMinimal) + "shot 0 50 50  0 0 0  0 0 0  0 0 0  0 0 0\n",
         "line 8: shots must start at frame 0 and follow each other in time"},
        {std::string(kMinimal) + "shot 700 50 50  0 0 0  0 0 0  0 0 0  0 0 0\n", "line 9: a shot starts after the last frame"},
        {"frames 600\ncity 3 30 8\n", "line 3: the description needs frames, city, the plaza, park and pavilion blocks"},
        {"city 4 30 8\n", "line 1: \"city\" needs other values"},
        {std::string(kMinimal) + "quality low middle 1 10 4 4 4 64\n", "line 8: \"quality\" needs other values"},
    };
    for (const Case& c : cases)
    {
        SceneDescription scene;
        // 99 marks the output as untouched, so a parse that fails partway must not have written
        // the frames it had already read.
        scene.frames = 99;
        std::string error;
        EXPECT_FALSE(parseSceneDescription(c.text, &scene, &error)) << c.text;
        // rfind at position 0 returning 0 means the error starts with the expected text; further
        // detail may follow it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(scene.frames, 99u);
    }
}

} // namespace

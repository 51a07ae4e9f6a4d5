// The test scene package that the build writes beside the programs: sound for the reader and the
// checker, complete for the loader, and shaped the way the runner's stages and scenario expect.

#include "Effect.h"
#include "Material.h"
#include "ResourceRegistry.h"
#include "Texture.h"
#include "content/effects/EffectTable.h"
#include "loader/AssetLoader.h"
#include "loader/PackageReader.h"
#include "platform/Process.h"
#include "support/gfx_recording/RecordingBackend.h"
#include "loader/EffectLayoutCheck.h"
#include "tools/scenebuilder/TestScene.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace ts;

namespace
{

// Opens the package file in binary and reads it whole. A missing file or a read failure is only a
// non-fatal expectation, so the package is returned anyway, possibly partly filled, and the
// caller's own checks then fail on it. Each test reads its own copy.
AssetPackage readBuiltPackage()
{
    std::ifstream file(CORVANE_TEST_PACKAGE, std::ios::binary);
    EXPECT_TRUE(file) << CORVANE_TEST_PACKAGE;
    AssetPackage package;
    PackageReader reader(file);
    EXPECT_TRUE(reader.readAll(package)) << reader.error().describe();
    return package;
}

TEST(TestScenePackage, PassesThePackageChecker)
{
    // The checker is the packagecheck program in the folder named by the CORVANE_BIN_DIR
    // environment variable. It runs as a separate process on the built package, and only a zero
    // exit status passes.
    const std::string checker = std::string(std::getenv("CORVANE_BIN_DIR")) + "/packagecheck";
    EXPECT_EQ(platform::runProcess({checker, CORVANE_TEST_PACKAGE}), 0);
}

TEST(TestScenePackage, HoldsEveryRoutineEffectInAgreementWithItsShaders)
{
    const AssetPackage package = readBuiltPackage();
    // Each routine effect must be stored under its name, which is looked up through the package's
    // string table by header.nameIndex.
    for (const content::EffectDesc& effect : content::routineEffects())
        EXPECT_TRUE(std::any_of(package.effects.begin(), package.effects.end(),
                                [&](const PackageEffect& stored)
                                { return package.strings[stored.header.nameIndex] == effect.name; }))
            << effect.name;
    // checkEffectLayouts returns one message per disagreement between a stored effect and its
    // shaders, so an empty list means every stored effect matches.
    EXPECT_EQ(checkEffectLayouts(package), std::vector<std::string>{});
}

TEST(TestScenePackage, HoldsTheSceneTheRunnerPlays)
{
    const AssetPackage package = readBuiltPackage();
    const PackageScene& scene = package.scene;
    // Timeline and animation frames each hold one entry per scene frame.
    EXPECT_EQ(scene.timeline.size(), content::kTestSceneFrameCount);
    EXPECT_EQ(scene.animationFrames.size(), content::kTestSceneFrameCount);
    ASSERT_EQ(scene.cameras.size(), 1u);
    EXPECT_EQ(scene.cameras[0].isCurrent, 1);

    size_t directional = 0, point = 0;
    for (const LightBlockHeader& light : scene.lights)
        (light.type == 0 ? directional : point) += 1;
    EXPECT_EQ(directional, 1u);
    EXPECT_EQ(point, 4u);

    // Every clip started in a loop is stopped in it, so loops never stack running clips.
    int running = 0;
    for (const PackageAnimationFrame& frame : scene.animationFrames)
        for (const ClipChangeRecord& change : frame.changes)
            running += change.kind == ClipChangeRecord::Start ? 1 : -1;
    EXPECT_EQ(running, 0);
    // The camera is animated.
    EXPECT_TRUE(std::any_of(scene.clips.begin(), scene.clips.end(),
                            [&](const PackageAnimationClip& clip) {
                                // A single position key would not move the camera, so its clip
                                // needs at least two.
                                return clip.header.nodeIndex == scene.cameras[0].nodeIndex &&
                                       clip.positionKeys.size() > 1;
                            }));
}

// Each triangle of a mesh winds counter-clockwise around the normals of its corners.
TEST(TestScenePackage, MeshesFaceOutwards)
{
    const AssetPackage package = readBuiltPackage();
    ASSERT_FALSE(package.meshes.empty());
    for (size_t m = 0; m < package.meshes.size(); ++m)
    {
        const PackageMesh& mesh = package.meshes[m];
        // The vertex bytes are read as floats, 8 per vertex (32 bytes): position at 0..2 and
        // normal at 3..5. The remaining two are not read here.
        const auto* floats = reinterpret_cast<const float*>(mesh.vertices.data());
        const auto at = [&](uint32_t vertex, int k) { return floats[vertex * 8 + k]; };
        size_t wrong = 0, degenerate = 0;
        // The condition i + 2 < size skips a trailing incomplete triangle.
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        {
            const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            float e1[3], e2[3], n[3] = {};
            for (int k = 0; k < 3; ++k)
            {
                e1[k] = at(b, k) - at(a, k);
                e2[k] = at(c, k) - at(a, k);
                // n is the sum of the three corner normals, left unnormalised, because only its
                // sign against the cross product is used.
                n[k] = at(a, 3 + k) + at(b, 3 + k) + at(c, 3 + k);
            }
            // This is the cross product of edges a→b and a→c. For a=(0,0,0), b=(1,0,0), c=(0,1,0)
            // it is (0,0,1); with all normals (0,0,1), facing is 3, which is counter-clockwise and
            // counts as correct.
            const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            const float facing = cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2];
            // The sum of the absolute components stands in for area. Below 1e-7 the corners nearly
            // coincide and the winding has no meaning, so such a triangle is counted apart rather
            // than as wrong.
            const float area = std::abs(cross[0]) + std::abs(cross[1]) + std::abs(cross[2]);
            if (area < 1e-7f)
                ++degenerate; // the sphere's poles
            else if (facing <= 0.f)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "mesh " << m;
        // Some degenerate triangles are allowed, but not a mesh made only of them.
        EXPECT_LT(degenerate, mesh.indices.size() / 3) << "mesh " << m;
        // Each index must point at a 32-byte vertex that starts inside the vertex buffer.
        for (uint32_t index : mesh.indices)
            ASSERT_LT(index * 32u, mesh.vertices.size()) << "mesh " << m;
    }
}

TEST(TestScenePackage, LoadsEveryResourceTheScenarioNeeds)
{
    // The recording backend supplies the device the registry creates its resources on.
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry{backend.device()};
    {
        std::ifstream file(CORVANE_TEST_PACKAGE, std::ios::binary);
        // The loader and its file live only inside this block, so both are gone before
        // collectDestroyed runs at the end.
        AssetLoader loader(&file, CORVANE_TEST_PACKAGE, &registry);
        ASSERT_EQ(loader.loadAll(), 1);
        for (const char* name :
             {"opaque", "shadowCaster", "zPrePass", "shadowCasterFoliage", "zPrePassFoliage"})
            EXPECT_TRUE(registry.findEffect(name)) << name;
        // The masked depth effects take the albedo (semantic 7) in set 2, binding 0.
        uint64_t set = 0, binding = 0;
        // findSemanticBinding writes set and binding through the pointers and returns whether the
        // effect has that semantic.
        ASSERT_TRUE(registry.findEffect("zPrePassFoliage")->findSemanticBinding(7, &set, &binding));
        EXPECT_EQ(set, 2u);
        EXPECT_EQ(binding, 0u);
        const ResourceRef<Material> sky = registry.findMaterial("sky_material");
        // Every material the loader created must be either the sky material or in the OPAQUE
        // render set, compared by ResourceRef equality.
        for (uint32_t id : loader.getMaterialIds())
        {
            const ResourceRef<Material> material = registry.getMaterial(id);
            EXPECT_TRUE(material == sky ||
                        material->renderSetId == ResourceRegistry::getRenderSetId("OPAQUE"));
        }
        EXPECT_EQ(loader.getMeshIds().size(), 3u);
        // The sky routine finds its material by name.
        ASSERT_TRUE(registry.findMaterial("sky_material"));
        // The sky material must point at the very effect object registered as "sky".
        EXPECT_EQ(registry.findMaterial("sky_material")->getEffect(), registry.findEffect("sky").get());
        // The post-processing routines find their textures by name.
        for (const char* name : {"vignette", "colorGradient"})
            EXPECT_TRUE(registry.findTexture(name)) << name;
    }
    // Runs after the loader's block has closed.
    registry.collectDestroyed();
}

} // namespace

// The benchmark packages the build writes into "assets/vzp/" beside the programs: sound for the
// checker, the scene the description asks for at each quality, and textures in their format.

#include "loader/PackageReader.h"
#include "platform/Process.h"
#include "scene/SceneMath.h"
#include "support/TemporaryFolder.h" // readTextFile
#include "tools/benchmarkscene/BenchmarkScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace
{

using namespace ts;

std::string binaries() { return std::getenv("CORVANE_BIN_DIR") ? std::getenv("CORVANE_BIN_DIR") : ""; }
std::string packagePath(const std::string& name) { return binaries() + "/assets/vzp/" + name; }

AssetPackage readPackage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    PackageReader reader(file);
    AssetPackage package;
    EXPECT_TRUE(reader.readAll(package)) << path;
    return package;
}

const std::string kFormats[] = {"bc7", "etc2", "astc"};

uint32_t namedIndex(const AssetPackage& package, const std::string& name, bool materials)
{
    const size_t count = materials ? package.materials.size() : package.scene.nodes.size();
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t nameIndex =
            materials ? package.materials[i].header.nameIndex : package.scene.nodes[i].header.nameIndex;
        if (package.strings[nameIndex] == name)
            return uint32_t(i);
    }
    return kNoIndex;
}

std::set<std::string> renderSets(const AssetPackage& package)
{
    std::set<std::string> names;
    for (const NameLinkBlockHeader& link : package.nameLinks)
        names.insert(package.strings[link.nameIndex]);
    return names;
}

std::set<std::string> materialEffects(const AssetPackage& package)
{
    std::set<std::string> names;
    for (const PackageMaterial& material : package.materials)
        names.insert(package.strings[package.effects[material.header.effectIndex].header.nameIndex]);
    return names;
}

// The effects of the materials in the opaque routine's sets ("OPAQUE", "FOLIAGE").
std::set<std::string> opaqueSurfaceEffects(const AssetPackage& package)
{
    std::set<std::string> names;
    for (const NameLinkBlockHeader& link : package.nameLinks)
        if (package.strings[link.nameIndex] == "OPAQUE" || package.strings[link.nameIndex] == "FOLIAGE")
        {
            const PackageMaterial& material = package.materials[link.materialIndex];
            names.insert(package.strings[package.effects[material.header.effectIndex].header.nameIndex]);
        }
    return names;
}

// The effects named "<effect>SeparateAmbient", by the name of the effect they stand in for.
std::set<std::string> separateAmbientVariants(const AssetPackage& package)
{
    const std::string suffix = "SeparateAmbient";
    std::set<std::string> names;
    for (const PackageEffect& effect : package.effects)
    {
        const std::string& name = package.strings[effect.header.nameIndex];
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.insert(name.substr(0, name.size() - suffix.size()));
    }
    return names;
}

size_t pointLights(const AssetPackage& package)
{
    return size_t(std::count_if(package.scene.lights.begin(), package.scene.lights.end(),
                                [](const LightBlockHeader& light) { return light.type == 1; }));
}

TEST(BenchmarkPackages, EveryPackagePassesThePackageChecker)
{
    for (const std::string& format : kFormats)
        for (const char* quality : {"high_", "mobile_"})
            EXPECT_EQ(platform::runProcess({binaries() + "/packagecheck", packagePath(quality + format + ".vzp")}), 0)
                << quality << format;
    EXPECT_EQ(platform::runProcess({binaries() + "/packagecheck", binaries() + "/vulkan.vzp"}), 0);
}

TEST(BenchmarkPackages, TheDefaultPackageIsTheHighEndBc7One)
{
    EXPECT_EQ(readTextFile(binaries() + "/vulkan.vzp"), readTextFile(packagePath("high_bc7.vzp")));
}

// A material's texture reaches it only through an effect binding the loader fills from the
// package's material bindings: every binding the materials name must be one.
TEST(BenchmarkPackages, EveryMaterialBindingNamesABindingTheLoaderWritesATextureInto)
{
    for (const std::string& format : kFormats)
        for (const char* quality : {"high_", "mobile_"})
        {
            SCOPED_TRACE(std::string(quality) + format);
            const AssetPackage package = readPackage(packagePath(std::string(quality) + format + ".vzp"));
            ASSERT_FALSE(package.materialBindings.empty());
            for (const PackageMaterialBinding& binding : package.materialBindings)
            {
                const PackageEffect& effect = package.effects[binding.header.effectIndex];
                const EffectBindingRecord& record = effect.bindings[binding.header.bindingIndex];
                EXPECT_TRUE(record.takesTexture() || record.takesLayeredTexture())
                    << package.strings[effect.header.nameIndex] << " binding " << binding.header.bindingIndex;
            }
        }
}

TEST(BenchmarkPackages, EachHoldsTheWholeSceneAndTheMobileOnesAreLighter)
{
    for (const std::string& format : kFormats)
    {
        SCOPED_TRACE(format);
        const AssetPackage high = readPackage(packagePath("high_" + format + ".vzp"));
        const AssetPackage mobile = readPackage(packagePath("mobile_" + format + ".vzp"));
        for (const AssetPackage* package : {&high, &mobile})
        {
            const PackageScene& scene = package->scene;
            EXPECT_EQ(scene.timeline.size(), 7200u);
            EXPECT_EQ(scene.animationFrames.size(), 7200u);
            EXPECT_NE(namedIndex(*package, "MainCamera_v2_Focus", false), kNoIndex);
            EXPECT_NE(namedIndex(*package, "sky_material", true), kNoIndex);
            EXPECT_EQ(std::count_if(scene.lights.begin(), scene.lights.end(),
                                    [](const LightBlockHeader& light) { return light.type == 0; }),
                      1);
            // Cuts between cameras, each camera changing its field of view, and moving clips.
            size_t cuts = 0, zooms = 0;
            for (const PackageTimelineFrame& frame : scene.timeline)
                for (const TimelineEventRecord& event : frame.events)
                {
                    cuts += event.eventType == TimelineEventRecord::CameraSwitch;
                    zooms += event.eventType == TimelineEventRecord::FieldOfView && event.from[0] != event.to[0];
                }
            EXPECT_EQ(cuts, scene.cameras.size());
            EXPECT_GE(scene.cameras.size(), 4u);
            EXPECT_GT(zooms, 1000u);
            EXPECT_GT(scene.clips.size(), scene.cameras.size() + 2);
        }
        // Each package's materials are drawn by the routines of its pipeline, in the sets those draw:
        // the low-end pipeline has no foliage or translucent set.
        EXPECT_EQ(renderSets(high), (std::set<std::string>{"OPAQUE", "FOLIAGE", "TRANSPARENT", "TRANSLUCENT"}));
        EXPECT_EQ(renderSets(mobile), (std::set<std::string>{"OPAQUE", "TRANSPARENT"}));
        EXPECT_EQ(materialEffects(high),
                  (std::set<std::string>{"litOpaque", "litFoliage", "litTransparent", "translucentFrosted", "sky"}));
        EXPECT_EQ(materialEffects(mobile), (std::set<std::string>{"litOpaque", "litFoliage", "litTransparent", "sky"}));
        EXPECT_GE(pointLights(high), 200u);
        EXPECT_LT(pointLights(mobile), pointLights(high) / 2);
        EXPECT_LT(mobile.scene.nodes.size(), high.scene.nodes.size());
        EXPECT_LT(readTextFile(packagePath("mobile_" + format + ".vzp")).size(),
                  readTextFile(packagePath("high_" + format + ".vzp")).size());
    }
}

// The high-end chain's opaque routine draws each opaque and foliage surface as its "SeparateAmbient"
// variant, whose ambient term the ambient occlusion darkens: every such surface has one, and no variant
// ships that stands in for a surface no material draws.
TEST(BenchmarkPackages, EachOpaqueSurfaceHasItsSeparateAmbientVariantAndNoOtherVariantShips)
{
    for (const std::string& format : kFormats)
        for (const char* quality : {"high_", "mobile_"})
        {
            SCOPED_TRACE(std::string(quality) + format);
            const AssetPackage package = readPackage(packagePath(std::string(quality) + format + ".vzp"));
            EXPECT_EQ(opaqueSurfaceEffects(package), (std::set<std::string>{"litOpaque", "litFoliage"}));
            EXPECT_EQ(separateAmbientVariants(package), opaqueSurfaceEffects(package));
        }
}

TEST(BenchmarkPackages, TexturesAreCompressedInTheirFormatWithFullMipChainsAndHalfSizeOnMobile)
{
    // The format codes of the opaque and the cut-out textures.
    const std::map<std::string, std::pair<uint32_t, uint32_t>> codes = {
        {"bc7", {90, 90}}, {"etc2", {54, 56}}, {"astc", {60, 60}}};
    for (const std::string& format : kFormats)
    {
        SCOPED_TRACE(format);
        const AssetPackage high = readPackage(packagePath("high_" + format + ".vzp"));
        const AssetPackage mobile = readPackage(packagePath("mobile_" + format + ".vzp"));
        size_t compressed = 0;
        for (size_t t = 0; t < high.textures.size(); ++t)
        {
            const TextureBlockHeader& h = high.textures[t].header;
            const std::string& name = high.strings[h.nameIndex];
            if (name == "vignette" || name == "colorGradient")
                continue; // lookup tables of the post-processing, kept exact
            ++compressed;
            EXPECT_TRUE(h.format == codes.at(format).first || h.format == codes.at(format).second) << name;
            const uint32_t levels = uint32_t(std::log2(std::max(h.width, h.height))) + 1;
            EXPECT_EQ(h.mipCount, levels) << name;
            EXPECT_EQ(high.textures[t].levels.size(), levels) << name;
            const TextureBlockHeader& m = mobile.textures[t].header;
            EXPECT_EQ(mobile.strings[m.nameIndex], name);
            EXPECT_EQ(m.width * 2, h.width) << name;
            // The mobile chain is the high one without its first level.
            EXPECT_TRUE(std::equal(mobile.textures[t].levels.begin(), mobile.textures[t].levels.end(),
                                   high.textures[t].levels.begin() + 1))
                << name;
        }
        EXPECT_GE(compressed, 10u);
    }
}

// Where the camera of a shot stands and looks at a timeline time, from its clip.
Vec3 samplePosition(const PackageAnimationClip& clip, float time)
{
    const auto& keys = clip.positionKeys;
    for (size_t k = 0; k + 1 < keys.size(); ++k)
        if (time >= keys[k].time && time <= keys[k + 1].time)
        {
            const float f = (time - keys[k].time) / (keys[k + 1].time - keys[k].time);
            return {keys[k].value[0] + (keys[k + 1].value[0] - keys[k].value[0]) * f,
                    keys[k].value[1] + (keys[k + 1].value[1] - keys[k].value[1]) * f,
                    keys[k].value[2] + (keys[k + 1].value[2] - keys[k].value[2]) * f};
        }
    return {keys.back().value[0], keys.back().value[1], keys.back().value[2]};
}

TEST(BenchmarkPackages, AtTheWorkGroupProbesFrameTheCameraLooksAtManyLights)
{
    const AssetPackage high = readPackage(packagePath("high_bc7.vzp"));
    const PackageScene& scene = high.scene;
    // The camera current at the frame: the last cut at or before it.
    uint32_t camera = kNoIndex;
    for (uint32_t frame = 0; frame <= content::kManyLightsFrame; ++frame)
        for (const TimelineEventRecord& event : scene.timeline[frame].events)
            if (event.eventType == TimelineEventRecord::CameraSwitch)
                camera = event.nodeIndex;
    ASSERT_NE(camera, kNoIndex);
    const uint32_t focusNode = namedIndex(high, "MainCamera_v2_Focus", false);
    const float time = float(content::kManyLightsFrame) / 60.f;
    Vec3 eye{}, focus{};
    for (const PackageAnimationClip& clip : scene.clips)
    {
        if (clip.header.nodeIndex == camera)
            eye = samplePosition(clip, time);
        if (clip.header.nodeIndex == focusNode)
            focus = samplePosition(clip, time);
    }
    Vec3 forward{focus.x - eye.x, focus.y - eye.y, focus.z - eye.z};
    const float length = std::sqrt(math::dot(forward, forward));
    ASSERT_GT(length, 1.f);
    forward = {forward.x / length, forward.y / length, forward.z / length};
    // Point lights within 60 m and inside a cone of 35 degrees around the view direction (inside the
    // 16:9 view of about 55 degrees vertically).
    size_t inView = 0;
    for (const LightBlockHeader& light : scene.lights)
    {
        if (light.type != 1)
            continue;
        const float* p = scene.nodes[light.nodeIndex].header.position;
        const Vec3 to{p[0] - eye.x, p[1] - eye.y, p[2] - eye.z};
        const float distance = std::sqrt(math::dot(to, to));
        if (distance < 60.f && math::dot(to, forward) / distance > std::cos(35.f * 3.14159f / 180.f))
            ++inView;
    }
    EXPECT_GE(inView, 80u);
}

} // namespace

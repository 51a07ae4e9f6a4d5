// Packages written by the writer read back through the checking reader, field for field.

#include "loader/PackageReader.h"
#include "support/TemporaryFolder.h"
#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using namespace ts;

namespace
{

std::string asText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// sound is true when readAll accepted the bytes. bytes keeps what the writer produced so a case
// can inspect the raw file.
struct ReadBack
{
    bool sound = false;
    std::string error;
    AssetPackage package;
    std::vector<uint8_t> bytes;
};

ReadBack roundTrip(const AssetPackage& original)
{
    ReadBack result;
    result.bytes = writePackage(original);
    std::istringstream stream(asText(result.bytes));
    PackageReader reader(stream);
    result.sound = reader.readAll(result.package);
    result.error = reader.error().describe();
    return result;
}

// Every byte of a level carries the mark, so its position can be checked after reading through
// front().
std::vector<uint8_t> levelOf(uint32_t size, uint8_t mark)
{
    return std::vector<uint8_t>(size, mark);
}

struct RoundTripCase
{
    const char* name;
    std::function<void(AssetPackage&)> build;
    // build alters the sample before writing, and check inspects what was read back together with
    // the written bytes.
    std::function<void(const AssetPackage&, const std::vector<uint8_t>&)> check;
};

const RoundTripCase kCases[] = {
    {"TextureOf256x64With9Levels",
     [](AssetPackage& p)
     {
         PackageTexture t;
         // 256 x 64 with 9 levels at 4 bytes a pixel. Each level halves both sides but never below
         // 1, so level 6 is 4 x 1 and level 8 is 1 x 1.
         t.header = {0, 3, TextureBlockHeader::Type2D, 256, 64, 1, 9, 0, 0};
         for (uint32_t m = 0; m < 9; ++m)
             t.levels.push_back(levelOf(std::max(1u, 256u >> m) * std::max(1u, 64u >> m) * 4, uint8_t(m)));
         p.textures = {t};
     },
     [](const AssetPackage& p, const std::vector<uint8_t>&)
     {
         const uint32_t expected[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                          {8, 2},    {4, 1},    {2, 1},   {1, 1}};
         ASSERT_EQ(p.textures[0].levels.size(), 9u);
         for (uint32_t m = 0; m < 9; ++m)
         {
             EXPECT_EQ(p.textures[0].levels[m].size(), expected[m][0] * expected[m][1] * 4) << "level " << m;
             EXPECT_EQ(p.textures[0].levels[m].front(), m);
         }
     }},
    {"LayeredTextureIsLevelMajor",
     [](AssetPackage& p)
     {
         PackageTexture t;
         t.header = {0, 90 /* BC7 */, TextureBlockHeader::Type2DArray, 8, 8, 1, 3, 6, 0};
         const uint32_t sizes[3] = {64, 16, 16}; // 2x2, 1x1, 1x1 blocks of 16 bytes
         for (uint32_t m = 0; m < 3; ++m)
             for (uint32_t l = 0; l < 6; ++l)
                 t.levels.push_back(levelOf(sizes[m], uint8_t(m * 10 + l)));
         p.layeredTextures = {t};
     },
     [](const AssetPackage& p, const std::vector<uint8_t>& bytes)
     {
         const PackageTexture& t = p.layeredTextures[0];
         ASSERT_EQ(t.levels.size(), 18u);
         for (uint32_t m = 0; m < 3; ++m)
             for (uint32_t l = 0; l < 6; ++l)
                 EXPECT_EQ(t.levels[m * 6 + l].front(), m * 10 + l);
         // In the file: 18 sizes right after the header, level 0 of all layers first.
         const uint64_t block = testpkg::sectionOffset(bytes, PackageSection::LayeredTextures);
         // The size table follows a 36-byte header with 4 bytes per entry. Entry 5 is still level
         // 0 (64), while entry 6 is level 1 of layer 0 (16). Only the low byte is checked, which
         // is enough for sizes under 256.
         EXPECT_EQ(bytes[block + 36], 64);
         EXPECT_EQ(bytes[block + 36 + 5 * 4], 64);
         EXPECT_EQ(bytes[block + 36 + 6 * 4], 16);
     }},
    {"Cube",
     [](AssetPackage& p)
     {
         PackageTexture t;
         t.header = {0, 19, TextureBlockHeader::TypeCube, 4, 4, 1, 1, 12, 0};
         for (uint32_t l = 0; l < 12; ++l)
             t.levels.push_back(levelOf(64, uint8_t(l)));
         p.layeredTextures = {t};
     },
     [](const AssetPackage& p, const std::vector<uint8_t>&)
     {
         EXPECT_EQ(p.layeredTextures[0].header.type, TextureBlockHeader::TypeCube);
         EXPECT_EQ(p.layeredTextures[0].header.layerCount, 12u);
         EXPECT_EQ(p.layeredTextures[0].levels[11].front(), 11);
     }},
    {"EmptyVertexLayoutsThenMeshes",
     [](AssetPackage& p)
     {
         // Without layouts nothing draws: no meshes, and no effect whose vertex shader reads inputs.
         p.vertexLayouts.clear();
         // Removing the layouts also means removing the meshes, material lists, effects, bindings,
         // materials and name links that depend on them, or the package would be refused.
         p.meshes.clear();
         p.scene.nodes[0].materials.clear();
         p.effects.clear();
         p.materialBindings.clear();
         p.materials.clear();
         p.nameLinks.clear();
     },
     [](const AssetPackage& p, const std::vector<uint8_t>& bytes)
     {
         EXPECT_TRUE(p.meshes.empty());
         const PackageHeader h = decodeRecord<PackageHeader>(bytes.data());
         // An empty section has size zero, so the next section starts at the same offset.
         EXPECT_EQ(h.section(PackageSection::VertexLayouts).offset, h.section(PackageSection::Meshes).offset);
     }},
    {"MeshesFollowTheLastVertexLayout", [](AssetPackage& p) { p.vertexLayouts.push_back({{45}}); },
     [](const AssetPackage& p, const std::vector<uint8_t>& bytes)
     {
         const PackageHeader h = decodeRecord<PackageHeader>(bytes.data());
         const auto& layouts = h.section(PackageSection::VertexLayouts);
         // With the extra layout the section spans 28 bytes, and the meshes begin right after it.
         EXPECT_EQ(layouts.size, 8u + 8 + 8 + 4);
         EXPECT_EQ(layouts.offset + layouts.size, h.section(PackageSection::Meshes).offset);
         ASSERT_EQ(p.meshes.size(), 1u);
         // 15 vertex words are 60 bytes, the sample's 3 vertices of 20 bytes.
         EXPECT_EQ(p.meshes[0].header.vertexWordCount, 15u);
         EXPECT_EQ(p.meshes[0].indices, (std::vector<uint32_t>{0, 1, 2}));
         EXPECT_FLOAT_EQ(p.meshes[0].header.radius, 1.5f);
     }},
    {"ShaderOfAnotherFormat",
     [](AssetPackage& p)
     {
         p.shaders[1].header.format = 1;
         // 11 bytes is no multiple of 4, and the reader keeps the code of a non-SPIR-V shader at
         // its exact length.
         p.shaders[1].code = {'v', 'o', 'i', 'd', ' ', 'm', 'a', 'i', 'n', '(', ')'};
     },
     [](const AssetPackage& p, const std::vector<uint8_t>&)
     {
         ASSERT_EQ(p.shaders.size(), 2u);
         EXPECT_EQ(p.shaders[1].header.format, 1u);
         EXPECT_EQ(p.shaders[1].header.codeSize, 11u);
         EXPECT_EQ(p.shaders[1].code.size(), 11u);
     }},
    {"MaterialsAndNameLinks",
     [](AssetPackage& p)
     {
         // The added material uses set 1 and has no name. The added link ties string 8 to it.
         p.materials.push_back({{0, 0, 1, 0, kNoIndex}, {}});
         p.nameLinks.push_back({0, 8, 0, 1});
     },
     [](const AssetPackage& p, const std::vector<uint8_t>&)
     {
         ASSERT_EQ(p.materials.size(), 2u);
         EXPECT_EQ(p.materials[0].bindingRefs, (std::vector<uint32_t>{0, 1}));
         EXPECT_EQ(p.materials[0].header.nameIndex, 3u);
         EXPECT_EQ(p.materials[1].header.setIndex, 1u);
         EXPECT_EQ(p.materials[1].header.nameIndex, kNoIndex);
         ASSERT_EQ(p.nameLinks.size(), 2u);
         EXPECT_EQ(p.strings[p.nameLinks[0].nameIndex], "OPAQUE");
         EXPECT_EQ(p.nameLinks[1].materialIndex, 1u);
         ASSERT_EQ(p.effects[0].bindings.size(), 3u);
         // The third binding carries 2 items, and reading still finds the following record after
         // skipping them.
         EXPECT_EQ(p.effects[0].bindings[2].itemCount, 2u); // items skipped, next record still found
         EXPECT_EQ(p.effects[0].bindings[2].semantic, 7u);
         EXPECT_EQ(p.materialBindings[1].header.bindingIndex, 1u);
     }},
    {"AllSceneSections", [](AssetPackage&) {},
     [](const AssetPackage& p, const std::vector<uint8_t>&)
     {
         const PackageScene& s = p.scene;
         // The sample's top-level start equals its node count of 4.
         EXPECT_EQ(s.topLevelStart, 4u);
         ASSERT_EQ(s.nodes.size(), 4u);
         EXPECT_EQ(s.nodes[3].children, (std::vector<uint32_t>{0, 1, 2}));
         EXPECT_EQ(s.nodes[0].materials, (std::vector<uint32_t>{0}));
         EXPECT_EQ(s.nodes[0].header.scale[1], 1.f);
         EXPECT_EQ(s.nodes[0].header.rotation[3], 1.f);
         ASSERT_EQ(s.cameras.size(), 1u);
         EXPECT_EQ(s.cameras[0].isCurrent, 1);
         EXPECT_FLOAT_EQ(s.cameras[0].horizontalFov, 1.5707964f);
         EXPECT_EQ(s.cameras[0].targetNodeIndex, 0u);
         ASSERT_EQ(s.lights.size(), 1u);
         EXPECT_FLOAT_EQ(s.lights[0].intensity, 3.f);
         EXPECT_FLOAT_EQ(s.lights[0].direction[1], -1.f);
         ASSERT_EQ(s.timeline.size(), 2u);
         ASSERT_EQ(s.timeline[0].events.size(), 2u);
         EXPECT_EQ(s.timeline[0].events[1].eventType, TimelineEventRecord::CameraSwitch);
         EXPECT_FLOAT_EQ(s.timeline[0].events[0].to[0], 5.f);
         EXPECT_TRUE(s.timeline[1].events.empty());
         EXPECT_EQ(s.animationHeader.frameCount, 2);
         ASSERT_EQ(s.clips.size(), 1u);
         EXPECT_EQ(s.clips[0].rotationKeys.size(), 2u);
         EXPECT_FLOAT_EQ(s.clips[0].rotationKeys[1].value[1], 1.f);
         ASSERT_EQ(s.animationFrames.size(), 2u);
         EXPECT_EQ(s.animationFrames[0].changes.size(), 1u);
         EXPECT_TRUE(s.animationFrames[1].changes.empty());
     }},
};

void PrintTo(const RoundTripCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class PackageRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(PackageRoundTrip, ReadsBackWhatWasWritten)
{
    AssetPackage original = testpkg::samplePackage();
    GetParam().build(original);
    const ReadBack back = roundTrip(original);
    ASSERT_TRUE(back.sound) << back.error;
    GetParam().check(back.package, back.bytes);
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(writePackage(back.package), back.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoundTripCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(PackageWriterFile, WritesTheWholePackageOrNothing)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "writer_test.vzp").string();
    std::string error;
    ASSERT_TRUE(writePackageFile(testpkg::samplePackage(), path, &error)) << error;
    std::ifstream written(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // The file holds exactly the bytes writePackage returns in memory.
    EXPECT_EQ(bytes, asText(writePackage(testpkg::samplePackage())));

    // Writing into a folder that does not exist fails, and the error text names the path.
    EXPECT_FALSE(writePackageFile(testpkg::samplePackage(), "/nonexistent-folder/x.vzp", &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.vzp"), std::string::npos) << error;
}

} // namespace

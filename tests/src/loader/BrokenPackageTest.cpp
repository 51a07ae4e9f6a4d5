// Broken packages are refused with an error that names the section and the block, never read past.

#include "ResourceRegistry.h"
#include "loader/AssetLoader.h"
#include "loader/PackageReader.h"
#include "support/gfx_recording/RecordingBackend.h"
#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace ts;
using testpkg::patchU32;
using testpkg::sectionOffset;

namespace
{

using Bytes = std::vector<uint8_t>;

// Returns an empty string when the reader accepts the bytes, otherwise the description of its
// first error. Callers therefore treat "" as "accepted".
std::string readError(const Bytes& bytes)
{
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    PackageReader reader(stream);
    AssetPackage package;
    if (reader.readAll(package))
        return "";
    return reader.error().describe();
}

// Without a change function this gives the bytes of the unchanged sample.
Bytes written(const std::function<void(AssetPackage&)>& change = {})
{
    AssetPackage package = testpkg::samplePackage();
    if (change)
        change(package);
    return writePackage(package);
}

// Appends `count` top-level nodes, each listing the one before it `listings` times.
void appendNodeChain(AssetPackage& package, uint32_t count, int listings)
{
    // nodes.size() - 1 is taken before the push, so each new node lists the node appended just
    // before it. With listings 2, node k reaches the first node 2^(k-1) times, so 40 nodes add
    // only linear bytes yet unfold into about 2^39 attachments. With listings 1, count nodes make
    // a chain count levels deep.
    auto& nodes = package.scene.nodes;
    for (uint32_t i = 0; i < count; ++i)
    {
        PackageSceneNode node;
        if (i > 0)
            node.children.assign(listings, static_cast<uint32_t>(nodes.size() - 1));
        nodes.push_back(node);
    }
}

// make is called once per check and must build fresh bytes each time. name becomes the test name.
struct BrokenCase
{
    const char* name;
    std::function<Bytes()> make;
    const char* expected; // part of the error text
};

const BrokenCase kCases[] = {
    {"EmptyFile", [] { return Bytes{}; }, "header: the file holds 0 bytes"},
    {"TruncatedHeader",
     []
     {
         Bytes b = written();
         b.resize(200);
         return b;
     },
     "header: the file holds 200 bytes"},
    {"SectionOutsideTheFile",
     []
     {
         Bytes b = written();
         // Each section entry is 16 bytes: an 8-byte offset, then a 4-byte size at +8. Section 7's
         // size therefore sits at 7 * 16 + 8 = 120.
         patchU32(b, 16 * 7 + 8, 0x7FFFFFFF); // size of section 7
         return b;
     },
     "section 7 (Materials) at byte"},
    {"TruncatedFile",
     []
     {
         Bytes b = written();
         b.resize(b.size() - 1); // the string table was written last
         return b;
     },
     "section 15 (Strings) at byte"},
    {"BlockSizeZero",
     []
     {
         Bytes b = written();
         // A block's first word is its own size in bytes.
         patchU32(b, sectionOffset(b, PackageSection::Textures), 0);
         return b;
     },
     "section 0 (Textures), block 0 at byte 264: block size 0"},
    {"BlockBelowItsFixedPart",
     []
     {
         Bytes b = written();
         // 40 is smaller than the sampler header alone, whose fields reach past byte 52.
         patchU32(b, sectionOffset(b, PackageSection::Samplers), 40);
         return b;
     },
     "section 8 (Samplers), block 0"},
    {"CountPastTheSectionEnd",
     []
     {
         Bytes b = written();
         // The sample material lists 2 binding refs, so a count of 3 reads one word beyond the
         // section.
         patchU32(b, sectionOffset(b, PackageSection::Materials) + 12, 3); // bindingRefCount
         return b;
     },
     "section 7 (Materials), block 0"},
    {"HugeCount",
     []
     {
         Bytes b = written();
         // The reader must refuse such a count before it sizes anything by it.
         patchU32(b, sectionOffset(b, PackageSection::VertexLayouts) + 4, 0xFFFFFFFF); // attributeCount
         return b;
     },
     "section 3 (VertexLayouts), block 0"},
    {"HugeClipCount",
     []
     {
         Bytes b = written();
         patchU32(b, sectionOffset(b, PackageSection::NodeAnimations) + 4, 0x7FFFFFFF);
         return b;
     },
     "section 14 (NodeAnimations)"},
    {"IndexOutOfRange",
     []
     {
         Bytes b = written();
         // The sample has a single material, so material index 5 does not exist.
         patchU32(b, sectionOffset(b, PackageSection::NameLinks) + 12, 5); // materialIndex
         return b;
     },
     "section 9 (NameLinks), block 0"},
    {"MeshIndexPastItsVertices", [] { return written([](AssetPackage& p) { p.meshes[0].indices[2] = 3; }); },
     "section 4 (Meshes), block 0"},
    {"LevelSizeAgainstTheExtent",
     [] { return written([](AssetPackage& p) { p.textures[0].levels[1].resize(20); }); },
     "section 0 (Textures), block 0"},
    {"VertexAttributeWithoutSize",
     [] { return written([](AssetPackage& p) { p.vertexLayouts[0].formats[1] = 20; }); },
     "section 3 (VertexLayouts), block 0"},
    // Array sizes and binding numbers become tables in every material and layout.
    {"DescriptorArrayPastTheFile",
     [] { return written([](AssetPackage& p) { p.effects[0].bindings[0].arrayCount = 0x40000000; }); },
     "section 5 (Effects), block 0"},
    {"BindingNumberPastTheFile",
     [] { return written([](AssetPackage& p) { p.effects[0].bindings[0].binding = 0xFFFFFFFF; }); },
     "binding number 4294967295 is above"},
    {"TextureBindingWithoutElements",
     [] { return written([](AssetPackage& p) { p.effects[0].bindings[0].arrayCount = 0; }); },
     "section 6 (MaterialBindings), block 0"},
    {"MaterialsRepeatArraysPastTheFile",
     []
     {
         return written(
             [](AssetPackage& p)
             {
                 // 40 materials times 100 elements give 4000 slots, more than the file's bytes can
                 // hold, although each single array passes on its own.
                 p.effects[0].bindings[0].arrayCount = 100;
                 p.materials.resize(40, p.materials[0]);
             });
     },
     "the materials' binding arrays hold more than"},
    {"DescriptorSetGap", [] { return written([](AssetPackage& p) { p.effects[0].bindings[2].set = 2; }); },
     "section 5 (Effects), block 0"},
    {"MaterialBindingOfAnotherSet",
     [] { return written([](AssetPackage& p) { p.materials[0].header.setIndex = 1; }); },
     "section 7 (Materials), block 0"},
    {"ChildCycle", [] { return written([](AssetPackage& p) { p.scene.nodes[1].children = {3}; }); },
     "section 10 (SceneNodes), block"},
    // A few bytes of shared subtrees must not unfold into millions of attached nodes.
    {"SharedSubtreesUnfoldPastTheFile",
     [] { return written([](AssetPackage& p) { appendNodeChain(p, 40, 2); }); },
     "the hierarchy attaches more than the"},
    {"HierarchyDeeperThanTheSceneWalksAllow",
     [] { return written([](AssetPackage& p) { appendNodeChain(p, kMaxNodeDepth + 1, 1); }); },
     "levels deep, more than 1024"},
    {"TopLevelStartOutOfRange", [] { return written([](AssetPackage& p) { p.scene.topLevelStart = 5; }); },
     "section 10 (SceneNodes)"},
    {"CameraSwitchToANodeThatIsNoCamera",
     [] { return written([](AssetPackage& p) { p.scene.timeline[0].events[1].nodeIndex = 2; }); },
     "section 13 (Timeline), block 0"},
    // The scene looks up every event's node, also of the kinds it skips.
    {"EventOfAnUnknownKindOnANodeOutOfRange",
     []
     {
         return written(
             [](AssetPackage& p)
             {
                 // Type 9 is no event kind the scene handles, yet its node 500 is still checked
                 // against the node count.
                 p.scene.timeline[0].events[0].eventType = 9;
                 p.scene.timeline[0].events[0].nodeIndex = 500;
             });
     },
     "section 13 (Timeline), block 0"},
    {"PackageWithoutTimeline", [] { return written([](AssetPackage& p) { p.scene.hasAnimations = false; }); },
     "section 14 (NodeAnimations) at byte"},
    {"TimelineOfNoFrames", [] { return written([](AssetPackage& p) { p.scene.animationFrames.clear(); }); },
     "no timeline"},
    // Playback brackets the time between two keys.
    {"KeyTimeThatIsNoNumber",
     [] { return written([](AssetPackage& p) { p.scene.clips[0].scaleKeys[0].time = std::nanf(""); }); },
     "the scale keys' times are not numbers"},
    {"KeysOutOfOrder",
     [] { return written([](AssetPackage& p) { p.scene.clips[0].rotationKeys[1].time = -1.f; }); },
     "the rotation keys' times are not numbers in ascending order"},
    // Camera values that make no projection.
    {"CameraFieldOfViewThatIsNoNumber",
     [] { return written([](AssetPackage& p) { p.scene.cameras[0].horizontalFov = std::nanf(""); }); },
     "section 11 (Cameras), block 0 at byte"},
    {"CameraNearPlaneAtZero",
     [] { return written([](AssetPackage& p) { p.scene.cameras[0].nearPlane = 0.f; }); },
     "section 11 (Cameras), block 0 at byte"},
    {"CameraFarPlaneAtMinusInfinity",
     [] { return written([](AssetPackage& p) { p.scene.cameras[0].farPlane = -INFINITY; }); },
     "section 11 (Cameras), block 0 at byte"},
    {"CameraFarPlaneNotBeyondTheNearPlane",
     []
     { return written([](AssetPackage& p) { p.scene.cameras[0].farPlane = p.scene.cameras[0].nearPlane; }); },
     "make no projection: 0 < near < far"},
    // What the device takes on trust: valid SPIR-V, pipelines that hold what their shaders read,
    // vertex reads inside the mesh's vertices, buffers that are never empty.
    {"ShaderCodeThatIsNoValidSpirv",
     [] { return written([](AssetPackage& p) { testpkg::patchU32(p.shaders[1].code, 4 * 12, 0x0BADF00D); }); },
     "section 2 (Shaders), block 1 at byte"},
    {"ShaderErrorNamesTheEffectAndTheValidator",
     [] { return written([](AssetPackage& p) { p.shaders[0].code.resize(p.shaders[0].code.size() - 4); }); },
     "the shader of the vertex stage of effect \"lit\" is no valid SPIR-V for Vulkan 1.0: "},
    // Both checks name an effect without a name by its index, the same way.
    {"ShaderErrorNamesAnUnnamedEffectByItsIndex",
     []
     {
         return written(
             [](AssetPackage& p)
             {
                 p.effects[0].header.nameIndex = kNoIndex;
                 p.shaders[0].code.resize(p.shaders[0].code.size() - 4);
             });
     },
     "the shader of the vertex stage of effect #0 is no valid SPIR-V for Vulkan 1.0: "},
    {"LayoutErrorNamesAnUnnamedEffectByItsIndex",
     []
     {
         return written(
             [](AssetPackage& p)
             {
                 p.effects[0].header.nameIndex = kNoIndex;
                 p.effects[0].bindings[1].arrayCount = 2;
             });
     },
     "effect #0: set 0 binding 1: listed with 2 elements, the shaders declare 1"},
    {"ShaderOfAVersionNewerThanVulkan10",
     [] { return written([](AssetPackage& p) { testpkg::patchU32(p.shaders[0].code, 4, 0x00010600); }); },
     "section 2 (Shaders), block 0"},
    {"ShaderReadsABindingOfAnotherArraySize",
     [] { return written([](AssetPackage& p) { p.effects[0].bindings[1].arrayCount = 2; }); },
     "effect \"lit\": set 0 binding 1: listed with 2 elements, the shaders declare 1"},
    {"ShaderReadsABindingTheEffectLacks",
     [] { return written([](AssetPackage& p) { p.effects[0].bindings[1].binding = 3; }); },
     "section 5 (Effects), block 0 at byte"},
    {"VertexInputOutsideTheEffectsLayout",
     []
     {
         return written(
             [](AssetPackage& p)
             {
                 // The added layout has a single attribute, but the effect's vertex shader reads
                 // input 1.
                 p.vertexLayouts.push_back({{52}});
                 p.effects[0].header.vertexLayoutIndex = 1;
             });
     },
     "effect \"lit\": vertex input 1 lies outside the vertex layout of 1 attributes"},
    {"EffectReadsPastTheMeshsVertices",
     []
     {
         return written(
             [](AssetPackage& p)
             {
                 // The mesh now uses the one-attribute layout with only 36 bytes of vertices. The
                 // error lands on scene node 0, where this mesh is drawn with the effect.
                 p.vertexLayouts.push_back({{52}});
                 p.meshes[0].header.layoutIndex = 1;
                 p.meshes[0].vertices.resize(3 * 12);
             });
     },
     "section 10 (SceneNodes), block 0 at byte"},
    {"MeshWithoutIndices", [] { return written([](AssetPackage& p) { p.meshes[0].indices.clear(); }); },
     "section 4 (Meshes), block 0 at byte"},
    {"MeshWithoutAWholeVertex", [] { return written([](AssetPackage& p) { p.meshes[0].vertices.resize(16); }); },
     "0 vertices of 20 bytes and 3 indices: a mesh needs at least one of each"},
    {"StringLongerThanAllowed",
     [] { return written([](AssetPackage& p) { p.strings[0].assign(257, 'x'); }); },
     "section 15 (Strings), entry 0"},
};

// gtest prints a failing parameter through this, showing the case name instead of the struct's raw
// bytes.
void PrintTo(const BrokenCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class BrokenPackage : public testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenPackage, FailsWithItsErrorLine)
{
    // First the reader alone must refuse the bytes with the expected text.
    const std::string error = readError(GetParam().make());
    ASSERT_FALSE(error.empty()) << "the broken package was accepted";
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;

    // The loader logs it as one Error line and makes nothing.
    const Bytes bytes = GetParam().make();
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    testing::internal::CaptureStdout();
    {
        AssetLoader loader(&stream, "broken.vzp", &registry);
        EXPECT_EQ(loader.loadAll(), 0);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    // The loader's log line wraps exactly the reader's description and ends the line there.
    EXPECT_NE(log.find("[ERROR] Broken scene package broken.vzp: " + error + "\n"), std::string::npos) << log;
    // A refused package creates neither images nor buffers on the device.
    EXPECT_EQ(backend.countCalls("createImage") + backend.countCalls("createBuffer"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenPackage, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BrokenCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(BrokenPackage, SoundSampleIsAccepted)
{
    EXPECT_EQ(readError(written()), "");
}

TEST(BrokenPackage, RandomBytesAndFlippedBytesNeverCrash)
{
    // A fixed seed makes every run feed the same bytes.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round)
    {
        // Random data of 0 to 4095 bytes is refused every time.
        Bytes b(random() % 4096);
        for (uint8_t& byte : b)
            byte = static_cast<uint8_t>(random());
        EXPECT_FALSE(readError(b).empty());
    }
    // Single damaged words in a sound package: refused or read, but always within bounds.
    const Bytes sound = written();
    for (size_t at = 0; at + 4 <= sound.size(); at += 4)
    {
        Bytes b = sound;
        // Setting the top bit makes each damaged word at least 0x80000000, a huge size, count or
        // offset. The result is ignored, because this part only checks that reading returns.
        patchU32(b, at, static_cast<uint32_t>(random()) | 0x80000000u);
        readError(b);
    }
}

} // namespace

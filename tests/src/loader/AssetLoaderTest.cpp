// The asset loader makes every resource of a package, or nothing when the package is broken.

#include "loader/AssetLoader.h"

#include "Effect.h"
#include "Material.h"
#include "Mesh.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "Texture.h"
#include "support/gfx_recording/RecordingBackend.h"
#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

using namespace ts;

namespace
{

class AssetLoaderTest : public testing::Test
{
  protected:
    // Drops the loader before asking the registry to collect destroyed resources, so the
    // references the loader still holds are released by the time the registry collects.
    ~AssetLoaderTest() override
    {
        loader.reset();
        registry.collectDestroyed();
    }

    // Loads the package and returns loadAll's result, with the log lines it wrote.
    int load(const AssetPackage& package, std::string* log = nullptr)
    {
        // The package is serialized with the writer, and str() replaces whatever an earlier load
        // left in the stream.
        const std::vector<uint8_t> bytes = writePackage(package);
        stream.str(std::string(bytes.begin(), bytes.end()));
        // Capture starts before the loader is constructed because the constructor can already log,
        // as the unusable-stream test shows.
        testing::internal::CaptureStdout();
        // Assigning replaces any earlier loader, so a test can load twice with the same fixture.
        loader = std::make_unique<AssetLoader>(&stream, "sample.vzp", &registry);
        // loadAll returns 1 when every resource was made and 0 when the package was refused.
        const int result = loader->loadAll();
        const std::string text = testing::internal::GetCapturedStdout();
        if (log)
            *log = text;
        return result;
    }

    // The backend records every device call so tests can count them. It is declared before the
    // registry because members are initialized in declaration order and the registry's initializer
    // calls backend.device().
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry{backend.device()};
    std::istringstream stream;
    std::unique_ptr<AssetLoader> loader;
};

TEST_F(AssetLoaderTest, MakesEveryResourceOfTheSample)
{
    // In the sample, the first block of section 0 (Textures) begins at byte 264.
    ASSERT_EQ(load(testpkg::samplePackage()), 1);
    EXPECT_EQ(loader->strings.size(), 9u);
    EXPECT_EQ(loader->header.section(PackageSection::Textures).offset, 264u);

    const ResourceRef<Texture> brick = registry.findTexture("brick");
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->getImage()->getMips(), 3u);
    const ResourceRef<Texture> sky = registry.findTexture("sky");
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->getImage()->getLayers(), 6u);
    // Two images are uploaded, one for brick and one for sky, yet memory is allocated only once
    // for both.
    EXPECT_EQ(backend.countCalls("uploadImage"), 2u);
    EXPECT_EQ(backend.countCalls("allocateMemory"), 1u);

    const std::vector<uint32_t> meshIds = loader->getMeshIds();
    ASSERT_EQ(meshIds.size(), 1u);
    const ResourceRef<Mesh> mesh = registry.getMesh(meshIds[0]);
    EXPECT_EQ(mesh->getIndexCount(), 3u);
    // A vertex stride of 20 bytes fits the sample's 15 vertex words: 60 bytes make 3 vertices.
    EXPECT_EQ(mesh->getVertexStride(), 20u);
    EXPECT_FLOAT_EQ(mesh->getBoundingSphere()[3], 1.5f);
    // The buffers hold the package's vertices and indices.
    const AssetPackage sample = testpkg::samplePackage();
    // The mesh's data may sit inside a larger buffer, so its byte offset is added to the start of
    // the recorded buffer.
    const uint8_t* vertices =
        gfxtest::sliceBytes(mesh->getVertexBuffer()->getBuffer(), 0) + mesh->getVertexByteOffset();
    EXPECT_EQ(std::vector<uint8_t>(vertices, vertices + sample.meshes[0].vertices.size()),
              sample.meshes[0].vertices);
    std::vector<uint32_t> indices(3);
    // 12 bytes are the 3 indices of 4 bytes each.
    std::memcpy(indices.data(),
                gfxtest::sliceBytes(mesh->getIndexBuffer()->getBuffer(), 0) + mesh->getIndexByteOffset(), 12);
    EXPECT_EQ(indices, sample.meshes[0].indices);

    const ResourceRef<Effect> lit = registry.findEffect("lit");
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->getDescriptorSetCount(), 2u);
    EXPECT_EQ(lit->getBindingCount(0), 2u);
    EXPECT_NE(lit->getShader(gfx::ShaderStage::Fragment), nullptr);
    uint64_t set = 0, binding = 0;
    // Semantic 7 belongs to the sample effect's third binding, which lives in descriptor set 1.
    EXPECT_TRUE(lit->findSemanticBinding(7, &set, &binding));
    EXPECT_EQ(set, 1u);

    const std::vector<uint32_t> materialIds = loader->getMaterialIds();
    ASSERT_EQ(materialIds.size(), 1u);
    const ResourceRef<Material> wall = registry.getMaterial(materialIds[0]);
    EXPECT_EQ(wall, registry.findMaterial("wall"));
    // The material points at the same effect object the registry holds under "lit", not at a copy.
    EXPECT_EQ(wall->getEffect(), lit.get());
    EXPECT_EQ(wall->renderSetId, ResourceRegistry::getRenderSetId("OPAQUE"));
    EXPECT_EQ(wall->getBoundResources(0).size(), 2u);

    EXPECT_EQ(loader->getScene().nodes.size(), 4u);
}

TEST_F(AssetLoaderTest, ShaderOfAnotherFormatEndsShaderCreation)
{
    // The sample's vertex and fragment shaders, one of another format, the vertex shader again.
    AssetPackage package = testpkg::samplePackage();
    package.shaders.push_back(package.shaders[0]);
    package.shaders.push_back(package.shaders[0]);
    package.shaders[2].header.format = 1;
    std::string log;
    ASSERT_EQ(load(package, &log), 1);
    // Only shaders 0 and 1 become modules. Creation stops at shader 2, so shader 3 is never
    // created even though its format matches. The load still succeeds because no effect uses
    // shaders 2 or 3.
    EXPECT_EQ(backend.countCalls("createShaderModule"), 2u);
    EXPECT_NE(log.find("[ERROR] Error: Unknown Shader Format. (only SPIRV supported.)"), std::string::npos)
        << log;

    // An effect that needs a shader after that block cannot be made.
    package.effects[0].stages[0].shaderIndex = 3;
    ASSERT_EQ(load(package, &log), 0);
    EXPECT_NE(log.find("[ERROR] Broken scene package sample.vzp: section 5 (Effects), block 0"),
              std::string::npos)
        << log;
}

// A package whose textures the device cannot sample (ETC2 on a device without it) makes nothing, and
// the FatalError line names the format and the texture; where the device samples it, it loads.
TEST_F(AssetLoaderTest, TextureFormatTheDeviceCannotSampleMakesNothing)
{
    AssetPackage package = testpkg::samplePackage();
    PackageTexture& brick = package.textures[0];
    brick.header.format = gfx::PixelFormat::Etc2RgbaUnorm; // one 16-byte block a level, down to 1 x 1
    for (std::vector<uint8_t>& level : brick.levels)
        level.assign(16, 7);
    std::string log;
    // With the recording backend's defaults, the ETC2 texture loads.
    ASSERT_EQ(load(package, &log), 1) << log;

    // Between the two loads, the old loader's resources are collected and the recorded calls are
    // cleared, so the createImage count below covers only the second load.
    loader.reset();
    registry.collectDestroyed();
    backend.clearCalls();
    backend.unsampledFormats = {gfx::PixelFormat::Etc2RgbaUnorm};
    ASSERT_EQ(load(package, &log), 0);
    EXPECT_NE(log.find("[FATAL ERROR] The device cannot sample the texture format ETC2 (pixel format 56) of "
                       "the scene package sample.vzp, texture \"brick\""),
              std::string::npos)
        << log;
    // The format check runs before any image is created.
    EXPECT_EQ(backend.countCalls("createImage"), 0u);
    EXPECT_TRUE(loader->getMeshIds().empty());
}

TEST_F(AssetLoaderTest, BrokenPackageMakesNothing)
{
    AssetPackage package = testpkg::samplePackage();
    package.scene.nodes[3].children.push_back(7);
    std::string log;
    ASSERT_EQ(load(package, &log), 0);
    EXPECT_NE(log.find("[ERROR] Broken scene package sample.vzp: section 10 (SceneNodes), block 3 at byte"),
              std::string::npos)
        << log;
    EXPECT_FALSE(registry.findTexture("brick"));
    EXPECT_EQ(backend.countCalls("createImage"), 0u);
    EXPECT_TRUE(loader->getMeshIds().empty());
}

TEST_F(AssetLoaderTest, UnusableStreamLoadsNothing)
{
    // The stream is unusable before the loader even sees it. The constructor logs the failure,
    // loadAll refuses, and the header's section offsets remain all ones.
    stream.setstate(std::ios::failbit);
    testing::internal::CaptureStdout();
    loader = std::make_unique<AssetLoader>(&stream, "gone.vzp", &registry);
    EXPECT_EQ(loader->loadAll(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "[ERROR] ERROR AssetLoader::AssetLoader: Could not open t_file"),
              std::string::npos);
    EXPECT_EQ(loader->header.section(PackageSection::Strings).offset, ~uint64_t{0});
}

} // namespace

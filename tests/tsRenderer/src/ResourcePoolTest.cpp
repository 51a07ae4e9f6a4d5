/*
 * Tests ResourcePool and Texture against a recording backend. A pool collects buffer and image
 * requests, binds them all to one memory block on allocate, and on release destroys views, images,
 * buffers and the memory. A second allocate logs an error and gives memory only to objects created
 * since; an empty pool warns but still allocates. The texture test checks that a cube's full mip
 * chain is uploaded in one call, mip-major with faces inside each mip.
 */
#include "ResourcePool.h"

#include "ImageData.h"
#include "ResourceRegistry.h"
#include "Texture.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace ts;

namespace
{

TEST(ResourcePool, OneAllocationBindsEveryObjectOnce)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    PoolBuffer* first = pool->createBuffer(64, 4);
    PoolBuffer* second = pool->createBuffer(128, 16);
    PoolImage* image = pool->createImage(1, 8, 8, 1, 3, 1, 1, 4);
    EXPECT_FALSE(first->isAllocated());

    pool->allocate();
    EXPECT_TRUE(pool->isAllocated());
    EXPECT_TRUE(first->isAllocated());
    EXPECT_TRUE(second->isAllocated());
    EXPECT_TRUE(image->isAllocated());
    // The block records what was bound to it in creation order, buffers and images in separate
    // lists.
    gfx::MemoryBlock* block = pool->getMemory();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->buffers, (std::vector<gfx::Buffer*>{first->getBuffer(), second->getBuffer()}));
    EXPECT_EQ(block->images, (std::vector<gfx::Image*>{image->getImage()}));

    // A second allocation complains and binds nothing again; only what came since
    // gets memory.
    testing::internal::CaptureStdout();
    pool->allocate();
    PoolBuffer* late = pool->createBuffer(32, 4);
    pool->allocate();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[ERROR] Resource pool is alrealy allocated\n"), std::string::npos);
    // Two allocations in all: the first allocate and the one covering the late buffer; the
    // repeated allocate with nothing new adds none.
    EXPECT_EQ(backend.countCalls("allocateMemory"), 2u);
    EXPECT_TRUE(late->isAllocated());

    pool->release();
    registry.destroyResourcePool(pool);
    // Release followed by destruction leaves no memory block alive.
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::MemoryBlock), 0u);
}

TEST(ResourcePool, EmptyPoolWarnsAndStillAllocates)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    testing::internal::CaptureStdout();
    pool->allocate();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[WARNING] Trying to allocate from a resource pool but "
                          "no buffers or images have "
                          "been created\n"),
              std::string::npos);
    // Even with nothing requested, allocate still makes one allocateMemory call after the warning.
    EXPECT_EQ(backend.countCalls("allocateMemory"), 1u);
    pool->release();
    registry.destroyResourcePool(pool);
    // Destroying a null pool is accepted without a failure.
    registry.destroyResourcePool(nullptr);
}

// Views made through a texture belong to its pool image, so the pool's release must destroy them
// along with images, buffers and memory.
TEST(ResourcePool, ReleaseDestroysViewsImagesBuffersAndMemory)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    pool->createBuffer(64, 4);
    pool->createBuffer(64, 8);
    ResourceRef<Texture> texture = registry.createTexture("t");
    texture->createImage(pool, 1, 4, 4, 1, 3, 1, 1, 4);
    PoolImageView* firstView = texture->createImageView();
    PoolImageView* secondView = texture->createImageView();
    // Each createImageView call makes a distinct backend view, and both are kept on the image.
    EXPECT_NE(firstView->getView(), secondView->getView());
    EXPECT_EQ(texture->getImage()->getViews().size(), 2u);
    pool->allocate();

    pool->release();
    EXPECT_FALSE(pool->isAllocated());
    for (gfxtest::ObjectKind kind : {gfxtest::ObjectKind::ImageView, gfxtest::ObjectKind::Image,
                                     gfxtest::ObjectKind::Buffer, gfxtest::ObjectKind::MemoryBlock})
        EXPECT_EQ(backend.liveCount(kind), 0u) << gfxtest::objectKindName(kind);
    registry.destroyResourcePool(pool);
}

// A cube image of 10 mips and 6 faces receives all 60 levels in one upload; levels are passed at
// index mip * 6 + face.
TEST(Texture, UploadOfAllLevelsIsMipMajor)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    ResourceRef<Texture> cube = registry.createTexture("sky");
    cube->createImage(pool, 3, 512, 512, 1, 3, 10, 6, 5);
    pool->allocate();

    std::vector<std::unique_ptr<ImageData>> owned;
    std::vector<const ImageData*> levels;
    for (uint32_t mip = 0; mip < 10; ++mip)
    {
        // Each mip halves the side, from 512 at mip 0 down to 1 at mip 9.
        const uint64_t side = 512u >> mip;
        for (uint32_t face = 0; face < 6; ++face)
        {
            // Every byte equals the face index, so level[0] shows which face landed in each slot;
            // 4 bytes per pixel.
            std::vector<uint8_t> pixels(side * side * 4, static_cast<uint8_t>(face));
            owned.push_back(std::make_unique<ImageData>(pixels.data(), pixels.size(), side, side, 3));
            levels.push_back(owned.back().get());
        }
    }
    // With ~0u for both counts the upload covers every mip and layer, as the checks on mipCount
    // and layerCount show.
    cube->upload(levels.data(), ~0u, ~0u);

    const gfx::Image* image = cube->getImage()->getImage();
    ASSERT_EQ(image->uploads.size(), 1u);
    EXPECT_EQ(image->uploads[0].mipCount, 10u);
    EXPECT_EQ(image->uploads[0].layerCount, 6u);
    ASSERT_EQ(image->levels.size(), 60u);
    for (uint32_t mip = 0; mip < 10; ++mip)
    {
        for (uint32_t face = 0; face < 6; ++face)
        {
            const std::vector<uint8_t>& level = image->levels[mip * 6 + face];
            ASSERT_EQ(level.size(), (512u >> mip) * (512u >> mip) * 4u) << mip << " " << face;
            EXPECT_EQ(level[0], face);
        }
    }
    // The five-value form is one slice deep and owns a copy of the bytes.
    EXPECT_EQ(levels[6 * 3 + 2]->depth, 1u);
    // Index 6 * 3 + 2 is mip 3, face 2: side 512 >> 3 = 64, and every byte is 2.
    EXPECT_EQ(levels[6 * 3 + 2]->width, 64u);
    EXPECT_EQ(levels[6 * 3 + 2]->pixels[0], 2);

    pool->release();
    registry.destroyResourcePool(pool);
}

} // namespace

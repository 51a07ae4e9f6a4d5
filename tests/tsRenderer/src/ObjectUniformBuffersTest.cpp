/*
 * Tests ObjectUniformBuffers on the engine test fixture's recording back end. One test covers how
 * a record buffer's stride is rounded up to the back end's uniform alignment. The other covers how
 * resize keeps, adds or drops per-view record buffers next to the object records, and rebuilds
 * them all when the record count changes. Buffer counts are read from the back end's tally of live
 * buffers.
 */
#include "ObjectUniformBuffers.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using enginetest::EngineTest;

class ObjectUniformBuffersTest : public EngineTest
{
};

TEST_F(ObjectUniformBuffersTest, StrideIsTheRecordSizeRoundedUpToTheUniformAlignment)
{
    struct Case
    {
        uint64_t alignment;
        uint32_t recordSize;
        uint32_t stride;
    } cases[] = {{256, 128, 256}, {256, 64, 256}, {64, 64, 64}, {64, 100, 128}, {16, 128, 128}};
    // Each case rounds the record size up to the next multiple of the alignment. For example, 100
    // with alignment 64 gives 128, while 128 with alignment 16 is already a multiple and stays
    // 128. The buffer holds ten records, so its size is ten strides.
    for (const Case& c : cases)
    {
        backend.uniformAlignment = c.alignment;
        UniformRecordBuffer buffer;
        ObjectUniformBuffers::createRecordBuffer(&registry, c.recordSize, 10, buffer);
        EXPECT_EQ(buffer.stride, c.stride) << c.alignment << " " << c.recordSize;
        EXPECT_EQ(buffer.size, 10u * c.stride);
        EXPECT_EQ(buffer.recordSize, c.recordSize);
        EXPECT_EQ(buffer.buffer->usage, gfx::BufferUsage::Uniform | gfx::BufferUsage::PerFrame);
        // Each case frees its pool here, so buffers do not pile up across iterations.
        buffer.pool->release();
        registry.destroyResourcePool(buffer.pool);
    }
}

TEST_F(ObjectUniformBuffersTest, ResizeAddsAndDropsViewBuffersAndRebuildsOnANewRecordCount)
{
    ObjectUniformBuffers buffers(&registry);
    buffers.resize(10, 1);
    gfx::Buffer* objectBuffer = buffers.objectRecords.buffer;
    gfx::Buffer* firstView = buffers.viewRecords[0]->buffer;

    // Growing from one view to three keeps the first view buffer and the object buffer. Four live
    // buffers means the object buffer plus three view buffers.
    buffers.resize(10, 3);
    ASSERT_EQ(buffers.viewRecords.size(), 3u);
    EXPECT_EQ(buffers.viewRecords[0]->buffer, firstView);
    EXPECT_EQ(buffers.objectRecords.buffer, objectBuffer);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Buffer), 4u);

    buffers.resize(10, 1);
    EXPECT_EQ(buffers.viewRecords.size(), 1u);
    EXPECT_EQ(buffers.viewRecords[0]->buffer, firstView);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Buffer), 2u);

    // A new record count rebuilds both the object and the view records at 20 records, and two
    // buffers are still live.
    buffers.resize(20, 1);
    ASSERT_EQ(buffers.viewRecords.size(), 1u);
    EXPECT_EQ(buffers.objectRecords.recordCount, 20u);
    EXPECT_EQ(buffers.viewRecords[0]->recordCount, 20u);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Buffer), 2u);

    buffers.resize(20, 0); // only the object records remain
    EXPECT_TRUE(buffers.viewRecords.empty());
    EXPECT_TRUE(buffers.objectRecordsExist);
    // release frees every buffer, including the object records, and clears objectRecordsExist.
    buffers.release();
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Buffer), 0u);
    EXPECT_FALSE(buffers.objectRecordsExist);
}

} // namespace

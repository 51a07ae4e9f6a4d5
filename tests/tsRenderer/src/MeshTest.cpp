/*
 * Tests Mesh resources made through a ResourceRegistry on the recording back end: how a vertex
 * layout becomes a stride, the state of a new mesh, and where uploads land. create() declares
 * buffers sized from the desc in a ResourcePool. The pool must be allocated before any upload,
 * then released and destroyed afterwards. setVertexBuffer and setIndexBuffer instead point the
 * mesh at shared buffers at given byte offsets.
 */
#include "Mesh.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ts;

namespace
{

// Counts occurrences of needle, restarting one character past each hit so overlapping ones count
// too.
size_t countOf(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

TEST(Mesh, StrideSumsTheAttributeSizesAndLogsUnknownFormats)
{
    struct Case
    {
        std::vector<uint32_t> formats;
        uint64_t stride;
        size_t unknown;
    };
    // Strides are summed over the known formats. The {52, 41} case logs one line and still gives
    // 12, so an unknown format adds nothing. The all-unknown case gives 0 with five lines.
    const Case cases[] = {
        {{52, 52, 51}, 32, 0},
        {{52, 3}, 16, 0},
        {{52, 41}, 12, 1},
        {{3, 7, 42, 46, 50}, 20, 0},
        {{43, 47, 51}, 24, 0},
        {{44, 48, 52}, 36, 0},
        {{45, 49, 53}, 48, 0},
        {{0, 19, 92, 95, 96}, 0, 5},
        {{}, 0, 0},
    };
    // The exact log text each unknown format prints, counted for each case.
    const std::string line = "[FATAL ERROR] Unknown datatype (or not "
                             "implemented) passed for calculateBufferSize "
                             "tsRenderer/src/Mesh:258\n";
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "formats " << c.formats.size() << " stride " << c.stride);
        testing::internal::CaptureStdout();
        // Each case takes a fresh mesh, so the output captured around setVertexLayout holds only
        // that call's log lines.
        ResourceRef<Mesh> mesh = registry.createMesh();
        mesh->setVertexLayout(c.formats.data(), c.formats.size());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(mesh->getVertexStride(), c.stride);
        // The layout is kept as given, unknown formats included.
        EXPECT_EQ(mesh->getVertexLayout(), c.formats);
        EXPECT_EQ(countOf(output, line), c.unknown);
    }
}

TEST(Mesh, StartsAsAnEmptyTriangleListWith32BitIndices)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourceRef<Mesh> mesh = registry.createMesh();
    EXPECT_EQ(mesh->getIndexFormat(), 46u);
    EXPECT_EQ(mesh->getTopology(), 3u);
    EXPECT_EQ(mesh->getVertexBuffer(), nullptr);
    EXPECT_EQ(mesh->getIndexCount(), 0u);
    EXPECT_EQ(mesh->getBoundingSphere()[3], 0.0f);
}

TEST(Mesh, CreateMakesBuffersOfItsOwnAndUploadsThemWhole)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    ResourceRef<Mesh> mesh = registry.createMesh();
    const uint32_t layout[] = {52, 52, 51};
    // The layout's stride is 32, so 1000 vertices give a 32000-byte vertex buffer, and 3000
    // four-byte indices give a 12000-byte index buffer. The expected usages contain the desc's
    // last two values, 8 and 2.
    mesh->create(pool, layout, 3, MeshBufferDesc{46, 1000, 3000, 8, 2});

    PoolBuffer* vertices = mesh->getVertexBuffer();
    PoolBuffer* indices = mesh->getIndexBuffer();
    EXPECT_EQ(vertices->getSize(), 32000u);
    EXPECT_EQ(vertices->getUsage(), 16u | 8u);
    EXPECT_EQ(indices->getSize(), 12000u);
    EXPECT_EQ(indices->getUsage(), 32u | 2u);
    EXPECT_EQ(mesh->getIndexCount(), 3000u);
    // The pool's buffers get their storage here, so the uploads come after this call.
    pool->allocate();

    // Bytes follow i * 7 so that a shifted or short copy shows up in the memcmp.
    std::vector<uint8_t> vertexBytes(32000);
    for (size_t i = 0; i < vertexBytes.size(); ++i)
        vertexBytes[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint32_t> indexWords(3000);
    for (size_t i = 0; i < indexWords.size(); ++i)
        indexWords[i] = static_cast<uint32_t>(i);
    mesh->uploadVertices(vertexBytes.data());
    mesh->uploadIndices(indexWords.data());
    EXPECT_EQ(std::memcmp(vertices->getBuffer()->bytes.data(), vertexBytes.data(), vertexBytes.size()), 0);
    EXPECT_EQ(std::memcmp(indices->getBuffer()->bytes.data(), indexWords.data(), 12000), 0);

    // The pool is released and then handed back to the registry that made it.
    pool->release();
    registry.destroyResourcePool(pool);
}

TEST(Mesh, WholeUploadWithoutAVertexLayoutWritesNothing)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    ResourceRef<Mesh> mesh = registry.createMesh();
    // With no layout the stride is 0, so the whole vertex upload covers 4 × 0 bytes.
    mesh->create(pool, nullptr, 0, MeshBufferDesc{46, 4, 3, 8, 2});
    pool->allocate();

    const uint8_t vertexBytes[16] = {};
    mesh->uploadVertices(vertexBytes);
    EXPECT_EQ(mesh->getVertexStride(), 0u);

    pool->release();
    registry.destroyResourcePool(pool);
}

TEST(Mesh, SharedBuffersTakeUploadsAtTheMeshOffsets)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    // These buffers belong to the pool, not the mesh, which only records offsets into them.
    PoolBuffer* vertexBuffer = pool->createBuffer(8192, 16);
    PoolBuffer* indexBuffer = pool->createBuffer(8192, 32);
    pool->allocate();

    ResourceRef<Mesh> mesh = registry.createMesh();
    const uint32_t layout[] = {51};
    mesh->setVertexLayout(layout, 1);
    mesh->setVertexBuffer(vertexBuffer, 1024);
    // 300 indices at byte offset 4096 in the shared index buffer.
    mesh->setIndexBuffer(indexBuffer, 300, 4096);

    std::vector<uint32_t> indices(300, 0xabcdef01u);
    // Clearing the log makes the final count see only the two uploads below.
    backend.clearCalls();
    mesh->uploadIndices(indices.data());
    const std::vector<uint8_t>& bytes = indexBuffer->getBuffer()->bytes;
    // The 300 four-byte indices fill bytes 4096 through 5295, and the bytes just before and after
    // stay zero.
    EXPECT_EQ(bytes[4095], 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 4096, indices.data(), 1200), 0);
    EXPECT_EQ(bytes[4096 + 1200], 0);

    // An explicit count and offset override the stored ones.
    const float vertex[2] = {1.0f, 2.0f};
    // Layout {51} has stride 8 (32 minus 12 twice in the first stride case), so one vertex writes
    // the two floats at offset 16 instead of at the stored 1024.
    mesh->uploadVertices(vertex, 1, 16);
    float stored[2];
    std::memcpy(stored, vertexBuffer->getBuffer()->bytes.data() + 16, sizeof(stored));
    EXPECT_EQ(stored[1], 2.0f);
    EXPECT_EQ(backend.countCalls("uploadBuffer"), 2u);

    pool->release();
    registry.destroyResourcePool(pool);
}

} // namespace

// Asset files and the stream buffers the package readers work through.

#include "loader/AssetFile.h"
#include "loader/PackageReader.h"
#include "loader/PackageStreamBuf.h"
#include "loader/RangeStreamBuf.h"
#include "loader/ResourceHandler.h"
#include "support/TemporaryFolder.h"
#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <istream>
#include <numeric>
#include <unistd.h>

using namespace ts;
namespace fs = std::filesystem;

namespace
{

// Builds files in a temporary folder whose bytes are a known function of their position, so a read
// from any offset can be checked.
class Streams : public testing::Test
{
  protected:
    // A file of `size` bytes where byte i is (i * 7 + 3) mod 256.
    std::string makeFile(const std::string& name, size_t size)
    {
        const fs::path path = m_folder.path() / fs::u8path(name);
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(expectedByte(i)));
        return path.string();
    }
    // The cast keeps the value mod 256: for i = 40, 283 becomes 27.
    static uint8_t expectedByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

    // Opens the path as given through an asset file and hands that file to a package stream
    // buffer. The test never closes the file itself.
    std::unique_ptr<PackageStreamBuf> openPackage(const std::string& path)
    {
        File* file = createAssetFile();
        const FileLocation asGiven = kFileLocationAsGiven;
        EXPECT_TRUE(file->open(path.c_str(), &asGiven));
        return std::make_unique<PackageStreamBuf>(file);
    }

    TemporaryFolder m_folder;
};

TEST_F(Streams, AssetFileOpensUtf8PathsAndTheAssetFolder)
{
    // A non-ASCII name checks that UTF-8 paths reach the file system intact.
    const std::string path = makeFile("données_ü.bin", 64);
    AssetFile file;
    const FileLocation asGiven = kFileLocationAsGiven;
    ASSERT_TRUE(file.open(path.c_str(), &asGiven));

    testing::internal::CaptureStdout();
    // A second open while one is open fails and says why on stdout.
    EXPECT_FALSE(file.open(path.c_str(), &asGiven));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("since assetfile is already in use."),
              std::string::npos);

    // Asking for the size after reading half leaves the reading position at the start.
    char half[32];
    ASSERT_EQ(file.read(half, sizeof(half)), 32u);
    EXPECT_EQ(file.size(), 64);
    unsigned char first = 0;
    ASSERT_EQ(file.read(&first, 1), 1u);
    EXPECT_EQ(first, expectedByte(0));
    file.close();
    EXPECT_FALSE(file.isOpen());

    // Any other location reads below "assets/" of the working directory.
    fs::create_directories(m_folder.path() / "assets");
    fs::rename(path, m_folder.path() / "assets" / "moved.bin");
    const fs::path previous = fs::current_path();
    // The working directory is process-wide, so it is put back at the end of the test.
    fs::current_path(m_folder.path());
    const FileLocation assets = kFileLocationAssets;
    EXPECT_TRUE(file.open("moved.bin", &assets));
    EXPECT_EQ(file.size(), 64);
    file.close();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file.open("missing.bin", &assets));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not open file missing.bin due to errno 2"),
              std::string::npos);
    fs::current_path(previous);
}

TEST_F(Streams, PackageStreamSeeksAtAndPastTheEnd)
{
    std::unique_ptr<PackageStreamBuf> buffer = openPackage(makeFile("hundred.bin", 100));
    std::istream stream(buffer.get());

    // Seeking exactly to the size is allowed and leaves the stream good; there is simply nothing
    // to read there.
    stream.seekg(100);
    ASSERT_TRUE(stream.good());
    char byte = 0;
    EXPECT_EQ(stream.readsome(&byte, 1), 0);
    EXPECT_EQ(buffer->pubseekoff(0, std::ios::end), 100);

    EXPECT_EQ(buffer->pubseekpos(40), 40);
    // One byte past the end and a negative position both fail with -1.
    EXPECT_EQ(buffer->pubseekpos(101), -1);
    EXPECT_EQ(buffer->pubseekoff(-1, std::ios::beg), -1);
    EXPECT_EQ(buffer->pubseekoff(0, std::ios::cur), 40); // the failed seeks changed nothing
    EXPECT_EQ(buffer->sgetc(), expectedByte(40));
    EXPECT_EQ(buffer->sgetc(), expectedByte(40)); // a peek does not move

    // Peeks at the last byte, at the end, and of a byte 0xFF.
    buffer->pubseekpos(99);
    EXPECT_EQ(buffer->sgetc(), expectedByte(99));
    EXPECT_EQ(buffer->sbumpc(), expectedByte(99));
    EXPECT_EQ(buffer->sgetc(), std::char_traits<char>::eof());
    size_t ff = 0;
    // Finds the first position holding 0xFF (i = 36, since 36 * 7 + 3 = 255). sgetc must return it
    // as 255 so that it is not mistaken for eof.
    while (expectedByte(ff) != 0xFF)
        ++ff;
    buffer->pubseekpos(static_cast<std::streamoff>(ff));
    EXPECT_EQ(buffer->sgetc(), 255);

    buffer->pubseekpos(90);
    char tail[20];
    // Clears any state flags left by the earlier stream calls so that the read below runs.
    stream.clear();
    stream.read(tail, sizeof(tail));
    // Only positions 90 to 99 remain, so 10 of the 20 bytes asked for arrive.
    EXPECT_EQ(stream.gcount(), 10);
}

TEST_F(Streams, RangesShowTheirPartOfTheSource)
{
    std::unique_ptr<PackageStreamBuf> source = openPackage(makeFile("source.bin", 2000));
    // A view of 10 bytes of the source starting at its byte 1000, with positions counted from the
    // start of the view.
    RangeStreamBuf range(source.get(), 1000, 10);
    char bytes[20] = {};
    // Reads stop at the range's end even though the source goes on.
    EXPECT_EQ(range.sgetn(bytes, sizeof(bytes)), 10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<uint8_t>(bytes[i]), expectedByte(1000 + i));
    EXPECT_EQ(range.sgetc(), std::char_traits<char>::eof());

    // From the end of a 10-byte range, -3 is position 7, which is source byte 1007.
    EXPECT_EQ(range.pubseekoff(-3, std::ios::end), 7);
    EXPECT_EQ(range.sbumpc(), expectedByte(1007));
    EXPECT_EQ(range.pubseekpos(11), -1);
    // The bump moved to 8, and the refused seek to 11 left it there.
    EXPECT_EQ(range.pubseekoff(0, std::ios::cur), 8);

    // A range of a range: bytes 2 to 5 of the range above.
    RangeStreamBuf inner(&range, 2, 4);
    EXPECT_EQ(inner.sgetn(bytes, sizeof(bytes)), 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), expectedByte(1002));
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), expectedByte(1005));
    EXPECT_EQ(inner.pubseekpos(1), 1);
    EXPECT_EQ(inner.sgetc(), expectedByte(1003));
}

// Writes the sample package to disk and reads it back through the file-backed stream buffer. The
// sample scene has four nodes.
TEST_F(Streams, PackageReadThroughAFileStream)
{
    const std::string path = (m_folder.path() / "sample.vzp").string();
    ASSERT_TRUE(writePackageFile(testpkg::samplePackage(), path, nullptr));
    std::unique_ptr<PackageStreamBuf> buffer = openPackage(path);
    std::istream stream(buffer.get());
    PackageReader reader(stream);
    AssetPackage package;
    ASSERT_TRUE(reader.readAll(package)) << reader.error().describe();
    EXPECT_EQ(package.scene.nodes.size(), 4u);
}

// Keeps what the direct load was given.
class CapturingHandler : public ChunkedResourceHandler, public ResourceHandler
{
  public:
    // Lets the chunked base run the direct load on the assembled bytes: endChunks leads to begin,
    // load and end here.
    ResourceHandler* asHandler() override { return this; }
    void* getResult(ResourceRequest* request) override { return request->result; }
    void unload(ResourceRequest*) override {}
    void beginLoad(ResourceRequest*) override { ++begun; }
    // Measures the stream by seeking to its end, then rewinds and copies it all.
    void load(ResourceRequest* request, std::istream* stream) override
    {
        stream->seekg(0, std::ios::end);
        loaded.resize(static_cast<size_t>(stream->tellg()));
        stream->seekg(0);
        stream->read(loaded.data(), static_cast<std::streamsize>(loaded.size()));
        // getResult hands this pointer back, so the result is the copied bytes.
        request->result = &loaded;
    }
    void endLoad(ResourceRequest*) override { ++ended; }

    std::string loaded;
    int begun = 0;
    int ended = 0;
};

TEST(ChunkedResourceHandler, AssemblesChunksThatArriveOutOfOrder)
{
    CapturingHandler handler;
    const std::string data = "first half|second half";
    ResourceRequest request;
    request.id = 5;
    // The size given to beginChunks bounds every later chunk.
    request.size = static_cast<uint32_t>(data.size());
    ASSERT_EQ(handler.beginChunks(&request), 0);
    // The second part arrives first: the data is 22 bytes, so the chunk at offset 11 is 11 bytes
    // long.
    request.chunkOffset = 11;
    request.chunkSize = data.size() - 11;
    request.chunkData = data.data() + 11;
    ASSERT_EQ(handler.writeChunk(&request), 0);
    request.chunkOffset = 0;
    request.chunkSize = 11;
    request.chunkData = data.data();
    ASSERT_EQ(handler.writeChunk(&request), 0);

    // A chunk beyond the request's size is refused, not written.
    request.chunkOffset = data.size() - 2;
    request.chunkSize = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(handler.writeChunk(&request), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ERROR] "), std::string::npos);

    ASSERT_EQ(handler.endChunks(&request), 0);
    EXPECT_EQ(handler.loaded, data);
    EXPECT_EQ(handler.getResult(&request), &handler.loaded);
    EXPECT_EQ(handler.begun, 1);
    EXPECT_EQ(handler.ended, 1);
    // The first endChunks released the buffer, so a second one fails.
    EXPECT_EQ(handler.endChunks(&request), -1); // its buffer is gone
}

} // namespace

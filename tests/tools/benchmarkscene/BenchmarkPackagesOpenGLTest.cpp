// The ETC2 and ASTC packages' textures, which lavapipe cannot sample, uploaded whole to llvmpipe's
// OpenGL through the OpenGL back end and read back decoded: every texture of every package matches
// the picture it was made from.

#include "ImageData.h"
#include "loader/PackageReader.h"
#include "tools/benchmarkscene/BenchmarkTextures.h"
#include "support/PngFile.h"
#include "tsRenderer/src/opengl/GLTestContext.h"

#include <fstream>
#include <memory>

namespace
{

// Registering the display environment at static initialisation sets it up before any test runs;
// the variable only holds the registration.
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new gltest::DisplayEnvironment);

using BenchmarkPackagesOpenGL = gltest::GLContextTest;

TEST_F(BenchmarkPackagesOpenGL, EveryEtc2AndAstcTextureDecodesToItsPictureWithin32Db)
{
    const std::string folder = std::string(std::getenv("CORVANE_BIN_DIR")) + "/assets/vzp/";
    for (const char* name : {"high_etc2.vzp", "mobile_etc2.vzp", "high_astc.vzp", "mobile_astc.vzp"})
    {
        SCOPED_TRACE(name);
        std::ifstream file(folder + name, std::ios::binary);
        ts::PackageReader reader(file);
        ts::AssetPackage package;
        // An unreadable package ends the whole test rather than just its iteration.
        ASSERT_TRUE(reader.readAll(package));
        size_t checked = 0;
        for (const ts::PackageTexture& texture : package.textures)
        {
            const ts::TextureBlockHeader& h = texture.header;
            // The texture's name is what the reference picture is redrawn from.
            const std::string& textureName = package.strings[h.nameIndex];
            // 54 and 56 are the ETC2 opaque and cut-out codes and 60 the ASTC code; every other
            // texture is skipped and not counted.
            if (h.format != 54 && h.format != 56 && h.format != 60)
                continue; // the post-processing tables stay uncompressed
            ASSERT_TRUE(device().isFormatSupported(h.format)) << h.format;
            gfx::Image* image = device().createImage(gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled, h.format,
                                                     h.width, h.height, 1, 1, h.mipCount);
            // One allocation backs just this image; it is freed before the image is destroyed.
            gfx::MemoryBlock* block = device().allocateMemory(0, nullptr, 1, &image);
            // `owned` keeps each level's record alive through the upload, while `records` is the
            // pointer array the upload takes.
            std::vector<std::unique_ptr<ImageData>> owned;
            std::vector<const ImageData*> records;
            for (uint32_t m = 0; m < h.mipCount; ++m)
            {
                // Each level halves the size down to a floor of 1: width 256 gives 32 at level 3
                // and max(1, 0) = 1 at level 9.
                owned.push_back(std::make_unique<ImageData>(texture.levels[m].data(), texture.levels[m].size(),
                                                            std::max(1u, h.width >> m), std::max(1u, h.height >> m),
                                                            1, h.format));
                records.push_back(owned.back().get());
            }
            device().uploadImage(image, h.mipCount, 1, records.data());
            ts::content::RgbaImage decoded{h.width, h.height, std::vector<uint8_t>(size_t(h.width) * h.height * 4)};
            gl.BindTexture(GL_TEXTURE_2D, image->name);
            // Row alignment 1 packs the read-back rows tightly, so the buffer of width * height *
            // 4 bytes matches.
            gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
            // Only level 0 is read back, decoded to 8-bit RGBA.
            gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.texels.data());
            // The picture at the package's size: the mobile level 0 is the high one's level 1.
            const ts::content::RgbaImage full = ts::content::drawSceneTexture(textureName, h.height * (name[0] == 'm' ? 2 : 1));
            // For a mobile package of height 512, the picture is drawn at 1024 and its level 1 is
            // the 512 reference.
            const ts::content::RgbaImage reference =
                name[0] == 'm' ? ts::content::makeMipChain(full)[1] : full;
            ASSERT_EQ(reference.texels.size(), decoded.texels.size()) << textureName;
            // The flag passed is false only for code 54.
            EXPECT_GE(ts::content::peakSignalToNoise(reference, decoded, h.format != 54), 32.0) << textureName;
            ++checked;
            if (name[0] == 'h') // saved to look at: <build>/tests/benchmarkscene/<package>_<texture>.png
            {
                const std::filesystem::path pictures = std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "benchmarkscene";
                std::filesystem::create_directories(pictures);
                // The last four characters (".vzp") are cut, so "high_etc2.vzp" gives
                // "high_etc2_<texture>.png".
                testsupport::writePng((pictures / (std::string(name).substr(0, std::string(name).size() - 4) + "_" +
                                                 textureName + ".png"))
                                          .string(),
                                      decoded.width, decoded.height, decoded.texels);
            }
            device().freeMemory(block);
            device().destroyImage(image);
        }
        // Each package must hold at least ten compressed textures.
        EXPECT_GE(checked, 10u);
    }
}

} // namespace

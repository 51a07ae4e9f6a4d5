// ETC2 (RGB8 and RGBA8 with EAC alpha) and ASTC 4x4 encodings decoded by llvmpipe's OpenGL: each
// mip chain is uploaded through the OpenGL back end and read back as RGBA8 texels.

#include "DecodeCheck.h"
#include "ImageData.h"
#include "tsRenderer/src/opengl/GLTestContext.h"

#include <memory>

namespace
{

// Registers the display environment with gtest at static initialisation. gtest takes ownership,
// and the pointer exists only so the call runs.
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new gltest::DisplayEnvironment);

using TextureDecodeOpenGLTest = gltest::GLContextTest;
using ts::content::TextureCodec;

TEST_F(TextureDecodeOpenGLTest, Etc2AndAstcReachTheirPsnrOnPhotoLikeAndSharpEdgedPictures)
{
    // ETC2 is tested with and without alpha and ASTC only with alpha, each on a photo-like and a
    // sharp-edged picture.
    const texturetest::Case cases[] = {
        {"etc2_rgb_photo", TextureCodec::Etc2, false, true},   {"etc2_rgb_sharp", TextureCodec::Etc2, false, false},
        {"etc2_rgba_photo", TextureCodec::Etc2, true, true},   {"etc2_rgba_sharp", TextureCodec::Etc2, true, false},
        {"astc_photo", TextureCodec::Astc, true, true},        {"astc_sharp", TextureCodec::Astc, true, false},
    };
    for (const texturetest::Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t format = ts::content::codecFormat(c.codec, c.withAlpha);
        // A format llvmpipe cannot sample stops this case with a message naming the format.
        ASSERT_TRUE(device().isFormatSupported(format)) << "llvmpipe cannot sample format " << format;
        // A 256 x 256 picture gives a chain of 9 levels, down to 1 x 1.
        const std::vector<ts::content::RgbaImage> chain = ts::content::makeMipChain(texturetest::caseImage(c, 256));
        std::vector<std::vector<uint8_t>> levels;
        std::string error;
        ASSERT_TRUE(ts::content::compressChain(chain, c.codec, c.withAlpha, "", &levels, &error)) << error;

        const uint32_t mips = uint32_t(chain.size());
        // The image gets exactly as many mips as the chain has levels.
        gfx::Image* image = device().createImage(gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled, format, 256, 256,
                                                 1, 1, mips);
        gfx::MemoryBlock* block = device().allocateMemory(0, nullptr, 1, &image);
        std::vector<std::unique_ptr<ImageData>> owned;
        std::vector<const ImageData*> records;
        for (uint32_t m = 0; m < mips; ++m)
        {
            // owned keeps each ImageData alive until the upload, while records holds the raw
            // pointers uploadImage takes. Each record points into levels[m], which lives until the
            // end of the case.
            owned.push_back(std::make_unique<ImageData>(levels[m].data(), levels[m].size(), chain[m].width,
                                                        chain[m].height, 1, format));
            records.push_back(owned.back().get());
        }
        device().uploadImage(image, mips, 1, records.data());

        std::vector<ts::content::RgbaImage> decoded;
        gl.BindTexture(GL_TEXTURE_2D, image->name);
        // Packing alignment 1 makes the read-back rows tight, matching RgbaImage's stride of width
        // * 4.
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        for (uint32_t m = 0; m < mips; ++m)
        {
            ts::content::RgbaImage level{chain[m].width, chain[m].height,
                                         std::vector<uint8_t>(size_t(chain[m].width) * chain[m].height * 4)};
            // Level m is read back as RGBA8, so the driver decodes the compressed blocks.
            gl.GetTexImage(GL_TEXTURE_2D, GLint(m), GL_RGBA, GL_UNSIGNED_BYTE, level.texels.data());
            decoded.push_back(std::move(level));
        }
        texturetest::expectQuality(c, chain, decoded);
        // Each case frees its memory and image, so the next case starts with neither.
        device().freeMemory(block);
        device().destroyImage(image);
    }
}

} // namespace

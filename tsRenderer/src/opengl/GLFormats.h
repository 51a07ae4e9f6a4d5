#pragma once

// The engine's codes as OpenGL values: pixel formats, texture targets, compare operations.

#include <cstdint>

namespace gfx
{
struct Image;
}

namespace glutil
{

struct GLPixelFormat
{
    uint32_t internalFormat; // for storage and attachments; 0 for a code OpenGL 4.3 cannot hold
    uint32_t format;         // upload layout; for block-compressed codes the internal format
    uint32_t type;           // upload component type; for block-compressed codes the internal format
    bool compressed;         // uploads go through the compressed calls
};

// Codes 0 to 95; 16 and 17 (one- and two-channel sRGB: no core format), 92, 93 and anything above 95
// yield internalFormat 0. Signed and 16-bit data upload with the type of their own width and sign.
const GLPixelFormat& glPixelFormat(uint32_t code);

// GL_TEXTURE_1D(_ARRAY), GL_TEXTURE_2D(_ARRAY), GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP(_ARRAY), by the
// image's kind and layer count (an array when a 1D or 2D image has two or more layers, a cube array
// beyond six layers).
uint32_t textureTarget(uint32_t kind, uint32_t layers);
uint32_t textureTarget(const gfx::Image& image);
// Whether the target is made with glTexStorage3D and uploaded with the 3D calls.
bool isThreeDimensionalTarget(uint32_t target);

// Bytes one level of w x h x d texels of the code occupies, tightly packed (whole blocks for
// block-compressed codes); 0 for a code without a byte size (94, 95 and undefined codes).
uint64_t levelByteSize(uint32_t code, uint64_t width, uint64_t height, uint64_t depth);

// GL_NEVER to GL_GEQUAL for the compare operations 0 to 6; GL_ALWAYS for any other value.
uint32_t compareFunction(uint32_t compareOp);

} // namespace glutil

// Luminance of linear colour (Rec. 709 weights), the floor that keeps its logarithm finite on black,
// and the four bilinear taps with which a pass four times smaller covers the 4 x 4 texels under a pixel.

const vec3 kLuminanceWeights = vec3(0.2126, 0.7152, 0.0722);
const float kLogLuminanceFloor = 1e-4;

float luminance(vec3 colour)
{
    return dot(colour, kLuminanceWeights);
}

// Tap i (0 to 3) around the pixel at `uv`, for a source of `size` texels of `texelSize`.
vec2 quarterTap(vec2 uv, vec2 size, vec2 texelSize, int i)
{
    vec2 offset = vec2((i & 1) == 0 ? -1.0 : 1.0, (i & 2) == 0 ? -1.0 : 1.0);
    return (uv * size + offset) * texelSize;
}

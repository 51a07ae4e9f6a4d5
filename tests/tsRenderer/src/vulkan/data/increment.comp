#version 450
// Adds one, in place, to the left half of a counter image.
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, r32ui) uniform uimage2D counts;
void main()
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    if (pixel.x < 8)
        imageStore(counts, pixel, imageLoad(counts, pixel) + uvec4(1));
}

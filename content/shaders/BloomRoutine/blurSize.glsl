// The size of the image a bloom pass writes, and its texel size.
layout(set = 0, binding = 1) uniform BlurSize
{
    vec2 size;
    vec2 texelSize;
} blur;

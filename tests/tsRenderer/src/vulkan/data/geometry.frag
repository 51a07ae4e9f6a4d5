#version 450
// Two colour outputs, one taken from a buffer a compute pass wrote; marks the left half of a
// storage image.
layout(set = 0, binding = 0) readonly buffer Values
{
    vec4 value;
};
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D marks;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour0;
layout(location = 1) out vec4 colour1;
void main()
{
    colour0 = value;
    colour1 = vec4(1.0, 0.0, 1.0, 1.0);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    if (pixel.x < 8)
        imageStore(marks, pixel, vec4(1.0, 0.0, 0.0, 1.0));
}

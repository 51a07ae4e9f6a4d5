#version 450
// Red grows left to right, green top to bottom, both scaled by the pass's uniform block.

layout(location = 0) in vec2 inTexCoord;

layout(set = 0, binding = 1) uniform Pass
{
    vec4 scale;
} pass;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = vec4(inTexCoord.x * pass.scale.x, inTexCoord.y * pass.scale.y, pass.scale.z, 1.0);
}

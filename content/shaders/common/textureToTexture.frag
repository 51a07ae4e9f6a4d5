#version 450
// Copies its one input image, to be blended over the target by the pass's blend state.

layout(location = 0) in vec2 inTexCoord;

layout(set = 0, binding = 0) uniform sampler2D source;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = texture(source, inTexCoord);
}

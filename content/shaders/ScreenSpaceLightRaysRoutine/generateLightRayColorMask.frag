#version 450
// The colour that light rays can start from: the image where nothing lies in front of the light's
// depth (sky, background), black where the scene hides the light.

layout(set = 0, binding = 0) uniform sampler2D sceneDepth;
layout(set = 0, binding = 1) uniform sampler2D sceneColour;
layout(set = 0, binding = 2) uniform Mask
{
    float lightDepth;
} mask;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

// Depths this close to the light's count as unoccluded (a far-plane light meets a cleared depth of 1).
const float kDepthTolerance = 1e-6;

void main()
{
    float depth = texture(sceneDepth, texCoord).r;
    vec3 colour = texture(sceneColour, texCoord).rgb;
    float open = depth + kDepthTolerance >= mask.lightDepth ? 1.0 : 0.0;
    outColour = vec4(colour * open, 0.0);
}

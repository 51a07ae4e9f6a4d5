#version 450
// Darkens the image towards its edges: the mask's colour is blended over the image with the mask's
// alpha as the share of the image that stays; intensity 0 keeps all of it.

layout(set = 0, binding = 0) uniform sampler2D mask;
layout(set = 0, binding = 1) uniform Vignette
{
    float intensity;
} vignette;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 m = texture(mask, texCoord);
    outColour = vec4(m.rgb, mix(1.0, m.a, vignette.intensity));
}

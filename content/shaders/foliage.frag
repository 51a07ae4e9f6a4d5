#version 450
// Alpha-tested foliage: the cut-out of the leaf texture, lit by the sun from both sides of the card.

layout(location = 0) in vec3 inNormal;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec3 inWorldPosition;

layout(set = 0, binding = 0) uniform Frame
{
    mat4 viewProjection;
    vec4 cameraPosition;
    vec4 sunDirection;
    vec4 sunColor;
} frame;

layout(set = 2, binding = 0) uniform sampler2D albedo;

layout(location = 0) out vec4 outColor;

void main()
{
    vec4 base = texture(albedo, inTexCoord);
    if (base.a < 0.5)
        discard;
    vec3 n = normalize(inNormal);
    vec3 l = normalize(-frame.sunDirection.xyz);
    float diffuse = abs(dot(n, l)) * 0.8 + 0.2;
    vec3 sky = vec3(0.12, 0.14, 0.18);
    outColor = vec4(base.rgb * (sky + frame.sunColor.rgb * diffuse), 1.0);
}

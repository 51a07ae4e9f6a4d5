#version 450
// Glass, transparent or translucent: the tinted texture's alpha is the coverage, with the sun's
// highlight on top.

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
    vec3 n = normalize(inNormal);
    vec3 l = normalize(-frame.sunDirection.xyz);
    vec3 v = normalize(frame.cameraPosition.xyz - inWorldPosition);
    float specular = pow(max(dot(n, normalize(l + v)), 0.0), 64.0);
    float fresnel = pow(1.0 - abs(dot(n, v)), 3.0);
    vec3 lit = base.rgb * (vec3(0.2) + frame.sunColor.rgb * max(dot(n, l), 0.0)) + frame.sunColor.rgb * specular;
    outColor = vec4(lit, clamp(base.a + fresnel * 0.4 + specular, 0.0, 1.0));
}

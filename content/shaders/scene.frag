#version 450
// Albedo texture lit by the sun with a little sky light and a specular highlight.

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
    vec3 n = normalize(inNormal);
    vec3 l = normalize(-frame.sunDirection.xyz);
    vec3 v = normalize(frame.cameraPosition.xyz - inWorldPosition);
    vec3 h = normalize(l + v);
    vec3 base = texture(albedo, inTexCoord).rgb;
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.25;
    vec3 sky = vec3(0.12, 0.14, 0.18) * (0.5 + 0.5 * n.y);
    outColor = vec4(base * (sky + frame.sunColor.rgb * diffuse) + frame.sunColor.rgb * specular, 1.0);
}

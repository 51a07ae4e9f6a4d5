// The test scene's albedo under a fixed sun with a little sky light and a specular highlight. It
// reads only the technique block at set 0, so every pipeline draws it with its technique set.
// SEPARATE_AMBIENT writes the sky light and the packed normal apart (common/separateAmbient.glsl).

layout(location = 0) in vec3 inNormal;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec3 inWorldPosition;

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

layout(set = 2, binding = 0) uniform sampler2D albedo;

layout(location = 0) out vec4 outColor;
#ifdef SEPARATE_AMBIENT
#include "common/separateAmbient.glsl"
#endif

const vec3 kToSun = vec3(0.35, 0.8, 0.48); // normalised
const vec3 kSunColour = vec3(1.0, 0.95, 0.85);

void main()
{
    vec3 n = normalize(inNormal);
    vec3 v = normalize(technique.cameraPosition.xyz - inWorldPosition);
    vec3 h = normalize(kToSun + v);
    vec3 base = texture(albedo, inTexCoord).rgb;
    float diffuse = max(dot(n, kToSun), 0.0);
    float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.25;
    vec3 sky = vec3(0.12, 0.14, 0.18) * (0.5 + 0.5 * n.y);
#ifdef SEPARATE_AMBIENT
    outColor = vec4(base * kSunColour * diffuse + kSunColour * specular, 1.0);
    writeAmbientAndNormal(base * sky, n);
#else
    outColor = vec4(base * (sky + kSunColour * diffuse) + kSunColour * specular, 1.0);
#endif
}

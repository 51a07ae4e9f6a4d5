// A lit surface: the albedo texture (set 2, binding 0) under the ambient and every light. ALPHA_TEST
// cuts out texels below half opacity; TRANSPARENT keeps the texture's alpha for blending.
// SEPARATE_AMBIENT writes the ambient term and the packed normal apart (common/separateAmbient.glsl).

#include "common/lighting.glsl"
#include "common/materialSample.glsl"

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D albedo;

layout(location = 0) out vec4 outColour;
#ifdef SEPARATE_AMBIENT
#include "common/separateAmbient.glsl"
#endif

void main()
{
    vec4 base = sampleMaterial(albedo, inTexCoord);
#ifdef ALPHA_TEST
    if (base.a < 0.5)
        discard;
#endif
    vec3 normal = normalize(inNormal);
    vec3 direct = incomingLight(normal, inWorldPosition, gl_FragCoord.xy);
#ifdef SEPARATE_AMBIENT
    outColour = vec4(base.rgb * direct, 1.0);
    writeAmbientAndNormal(base.rgb * ambientLight, normal);
    return;
#endif
    vec3 light = ambientLight + direct;
#ifdef TRANSPARENT
    outColour = vec4(base.rgb * light, base.a);
#else
    outColour = vec4(base.rgb * light, 1.0);
#endif
}

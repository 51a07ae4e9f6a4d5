// A lit surface: the albedo texture (set 2, binding 0) under the ambient and every light. ALPHA_TEST
// cuts out texels below half opacity; TRANSPARENT keeps the texture's alpha for blending.
// SEPARATE_AMBIENT writes the ambient term to a target of its own and the world normal packed into 0..1
// to another, for the ambient occlusion to darken the ambient term before adding it back.

#include "common/lighting.glsl"
#include "common/materialSample.glsl"

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D albedo;

layout(location = 0) out vec4 outColour;
#ifdef SEPARATE_AMBIENT
layout(location = 1) out vec4 outAmbient;
layout(location = 2) out vec4 outPackedNormal;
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
    outAmbient = vec4(base.rgb * ambientLight, 1.0);
    outPackedNormal = vec4(normal * 0.5 + 0.5, 1.0);
    return;
#endif
    vec3 light = ambientLight + direct;
#ifdef TRANSPARENT
    outColour = vec4(base.rgb * light, base.a);
#else
    outColour = vec4(base.rgb * light, 1.0);
#endif
}

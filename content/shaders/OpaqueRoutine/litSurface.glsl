// A lit surface: the albedo texture (set 2, binding 0) under the ambient and every light. ALPHA_TEST
// cuts out texels below half opacity; TRANSPARENT keeps the texture's alpha for blending.

#include "common/lighting.glsl"

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

layout(set = 2, binding = 0) uniform sampler2D albedo;

layout(location = 0) out vec4 outColour;

void main()
{
    vec4 base = texture(albedo, inTexCoord);
#ifdef ALPHA_TEST
    if (base.a < 0.5)
        discard;
#endif
    vec3 normal = normalize(inNormal);
    vec3 light = ambientLight + incomingLight(normal, inWorldPosition, gl_FragCoord.xy);
#ifdef TRANSPARENT
    outColour = vec4(base.rgb * light, base.a);
#else
    outColour = vec4(base.rgb * light, 1.0);
#endif
}

// The second and third targets of an opaque surface's SeparateAmbient variant, which the opaque routine
// draws where its pass has them (the high-end chain): the ambient term, and the world normal packed into
// 0..1. The ambient occlusion darkens the ambient term before the chain adds it back onto the colour,
// which then holds the rest of the light.

layout(location = 1) out vec4 outAmbient;
layout(location = 2) out vec4 outPackedNormal;

void writeAmbientAndNormal(vec3 ambient, vec3 normal)
{
    outAmbient = vec4(ambient, 1.0);
    outPackedNormal = vec4(normal * 0.5 + 0.5, 1.0);
}

#version 450
// The circle of confusion of every pixel from its view depth: red the near field's (1 at and before
// the near range's start, 0 from its end on), green the far field's (0 up to the far range's start,
// 1 from its end on).

layout(set = 0, binding = 0) uniform sampler2D sceneDepth;
layout(set = 0, binding = 1) uniform CoC
{
    vec2 cameraNearFar;
    vec2 nearRange;
    vec2 farRange;
} coc;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outCoC;

void main()
{
    float depth = texture(sceneDepth, texCoord).r;
    float near = coc.cameraNearFar.x;
    float far = coc.cameraNearFar.y;
    float viewDepth = near * far / max(far - depth * (far - near), 1e-6);
    float nearCoC = (coc.nearRange.y - viewDepth) / max(coc.nearRange.y - coc.nearRange.x, 1e-4);
    float farCoC = (viewDepth - coc.farRange.x) / max(coc.farRange.y - coc.farRange.x, 1e-4);
    outCoC = vec4(clamp(nearCoC, 0.0, 1.0), clamp(farCoC, 0.0, 1.0), 0.0, 0.0);
}

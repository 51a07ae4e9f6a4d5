// The block every ambient-occlusion pass reads at binding 0, and the view-space helpers on it. View
// space here has x right, y up and z the positive distance ahead of the camera.

layout(set = 0, binding = 0) uniform Constants
{
    vec2 inverseSize;
    vec2 inverseHalfSize;
    vec2 depthUnpack; // view depth = x / (y - depth)
    vec2 tanHalfFov;
    vec2 uvToViewMul;
    vec2 uvToViewAdd;
    vec2 pixelToUv;
    vec2 quarterPixelToUv;
    float radius;
    float shadowStrength;
    float shadowPower;
    float shadowClamp;
    float fadeOutMul;
    float fadeOutAdd;
    float horizonAngleThreshold;
    float nearLimitInverse;
    float depthPrecisionOffset;
    float negativeInverseRadius;
    float normalUnpackMul;
    float normalUnpackAdd;
    float blurSoftness;
    float detailStrength;
    vec2 zero;
    mat4 normalsWorldToView;
} ao;

float viewDepth(float depth)
{
    return ao.depthUnpack.x / max(ao.depthUnpack.y - depth, 1e-7);
}

// The view position of the point at full-size texture coordinates uv and that view depth.
vec3 viewPosition(vec2 uv, float depth)
{
    return vec3((ao.uvToViewMul * uv + ao.uvToViewAdd) * depth, depth);
}

// Edge weights towards the left, right, top and bottom neighbour (1 the same surface, 0 an edge),
// packed two bits each into one 8-bit channel, and back.
float packEdges(vec4 edges)
{
    uvec4 q = uvec4(round(clamp(edges, 0.0, 1.0) * 3.0));
    return float(q.x << 6 | q.y << 4 | q.z << 2 | q.w) / 255.0;
}

vec4 unpackEdges(float packed)
{
    uint v = uint(round(packed * 255.0));
    return vec4(float((v >> 6) & 3u), float((v >> 4) & 3u), float((v >> 2) & 3u), float(v & 3u)) / 3.0;
}

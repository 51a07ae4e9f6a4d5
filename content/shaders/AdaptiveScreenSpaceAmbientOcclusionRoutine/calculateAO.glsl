// Ambient occlusion of one slice at half size. Around each pixel SAMPLE_COUNT points of a spiral,
// turned and scaled by the slice's own rotation-scale matrices and sized to the effect radius at
// the pixel's depth, are looked up in the slice's depth; each point above the surface's tangent
// plane (by more than the horizon threshold) occludes by its angle, fading out with the square of its
// distance towards the radius; the next pixels add the detail occlusion the same way. Red:
// the visibility (1 unoccluded), green: the packed depth edges for the edge-aware blurs.

#include "assao.glsl"

layout(set = 0, binding = 1) uniform Slice
{
    vec4 rotationScale[5];
    uvec2 offset; // the slice's pixel in each 2 x 2 block
    vec2 unused;
} slice;
layout(set = 0, binding = 2) uniform sampler2D sliceDepth;
layout(set = 0, binding = 3) uniform sampler2D packedNormals;

layout(location = 0) out vec4 outOcclusion;

// Full-size texture coordinates of the slice's pixel at half-size position q.
vec2 uvOf(vec2 q)
{
    return (q * 2.0 + vec2(slice.offset) + 0.5) * ao.inverseSize;
}

float depthAt(ivec2 q, int level)
{
    ivec2 size = textureSize(sliceDepth, level);
    return texelFetch(sliceDepth, clamp(q >> level, ivec2(0), size - 1), level).r;
}

// Where the texel of that level holding q lies, in half-size pixels.
vec2 texelCentre(ivec2 q, int level)
{
    return (vec2(q >> level) + 0.5) * float(1 << level) - 0.5;
}

// How much a point occludes the surface at `position` with that normal: by its angle above the
// tangent plane (past the horizon threshold), fading out with the square of its distance towards the
// effect radius, so that a surface far nearer, such as a silhouette in front, occludes nothing.
float occlusionBy(vec3 point, vec3 position, vec3 normal)
{
    vec3 toPoint = point - position;
    float distance = length(toPoint);
    float cosine = dot(normal, toPoint / max(distance, 1e-5));
    float reach = distance * ao.negativeInverseRadius; // minus the distance in radii
    float falloff = clamp(1.0 - reach * reach, 0.0, 1.0);
    return max(cosine - ao.horizonAngleThreshold, 0.0) * falloff;
}

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    float depth = depthAt(q, 0);
    // Moved a hair towards the camera, so the surface does not occlude itself through depth rounding.
    vec3 position = viewPosition(uvOf(vec2(q)), depth) * ao.depthPrecisionOffset;

    ivec2 fullPixel = clamp(q * 2 + ivec2(slice.offset), ivec2(0), textureSize(packedNormals, 0) - 1);
    vec3 worldNormal = texelFetch(packedNormals, fullPixel, 0).xyz * ao.normalUnpackMul + ao.normalUnpackAdd;
    vec3 normal = normalize((ao.normalsWorldToView * vec4(worldNormal, 0.0)).xyz);

    // The effect radius seen at this depth, in half-size pixels. Nearer than the near limit (where the
    // radius would fill the view) the disc shrinks with the depth, down to a fifth, so that close
    // surfaces do not sample far off the screen.
    float nearScale = clamp(depth * ao.nearLimitInverse, 0.2, 1.0);
    float radiusPixels = ao.radius * nearScale / (depth * ao.uvToViewMul.x) / ao.pixelToUv.x;
    float occlusion = 0.0;
    for (int k = 0; k < SAMPLE_COUNT; ++k)
    {
        float angle = float(k) * 2.3999632;
        vec2 spiral = vec2(cos(angle), sin(angle)) * sqrt((float(k) + 0.5) / float(SAMPLE_COUNT));
        vec4 rs = slice.rotationScale[k % 5];
        vec2 offset = mat2(rs.xy, rs.zw) * spiral * radiusPixels;
        if (dot(offset, offset) < 1.0)
            offset = normalize(offset + 1e-6); // at least the next pixel
        ivec2 sampleQ = q + ivec2(round(offset));
#ifdef USE_MIPS
        // At small render sizes the slice's depth holds fewer than four levels.
        int level = clamp(int(log2(length(offset))) - 2, 0, min(3, textureQueryLevels(sliceDepth) - 1));
#else
        int level = 0;
#endif
        vec3 samplePosition = viewPosition(uvOf(texelCentre(sampleQ, level)), depthAt(sampleQ, level));
        occlusion += occlusionBy(samplePosition, position, normal);
    }
    // The detail occlusion: the four next pixels of the slice occluding like the samples, at the
    // detail strength. It darkens the creases the wider samples pass over.
    float left = depthAt(q - ivec2(1, 0), 0), right = depthAt(q + ivec2(1, 0), 0);
    float top = depthAt(q - ivec2(0, 1), 0), bottom = depthAt(q + ivec2(0, 1), 0);
    const ivec2 steps[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));
    float nextDepths[4] = float[4](left, right, top, bottom);
    float detail = 0.0;
    for (int k = 0; k < 4; ++k)
        detail += occlusionBy(viewPosition(uvOf(vec2(q + steps[k])), nextDepths[k]), position, normal);

    float obscurance = occlusion / float(SAMPLE_COUNT) + detail * 0.25 * ao.detailStrength;
    obscurance = clamp(obscurance * ao.shadowStrength, 0.0, 1.0);
    obscurance = min(pow(obscurance, ao.shadowPower), ao.shadowClamp);
    float fade = clamp(depth * ao.fadeOutMul + ao.fadeOutAdd, 0.0, 1.0);
    float visibility = 1.0 - obscurance * fade;

    vec4 edges = clamp(1.25 - abs(vec4(left, right, top, bottom) - depth) / (0.06 * depth), 0.0, 1.0);
    outOcclusion = vec4(visibility, packEdges(edges), 0.0, 0.0);
}

// The lighting of the lit routines (opaque, transparent, translucent): the sun and the other
// directional lights, the point and spot lights of the pixel's cluster, and the shadow cascades of
// the shadowed directional light. One set-0 layout for every chain: 0 technique, 1 light header,
// 2 light records, 3 clusters, 4 shadow infos, 5 the shadow block, 6 four shadow maps, 7 the first
// 256 light records again as a uniform block. What differs between the chains comes from the
// storage buffers: the light list (no clusters) has a header whose grid is 0 by 0, and each shadowed
// light's shadow info names the maps it has (one cascade on the low-end chain, whose unused map
// slots hold its one map again). Nothing a branch or a loop's exit depends on comes from a uniform
// block alone (see docs/architecture.md).

#include "common/lightClusters.glsl"
#include "common/litLayout.glsl"

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

// A storage buffer, not a uniform block: its counts end the light loops, and lavapipe (Mesa 22.2 to
// 23.0) compiles a new shader at every bind for a loop whose exit a uniform-block value alone decides.
layout(set = 0, binding = 1) readonly buffer LightHeader
{
    LIGHT_HEADER_MEMBERS
} header;

layout(set = 0, binding = 2) readonly buffer LightRecords
{
    LightRecord lights[];
};

// The records' first 256 as a uniform block, read by the cluster loop while every record fits in
// it: lavapipe and llvmpipe read a uniform block for a whole block of pixels at once but a storage
// buffer one pixel after the other, and that loop reads a record per light per pixel.
layout(set = 0, binding = 7) uniform LightRecordsWindow
{
    LightRecord uniformLights[LIT_UNIFORM_LIGHT_RECORDS];
};

layout(set = 0, binding = 3) readonly buffer Clusters
{
    LightCluster clusters[];
};

layout(set = 0, binding = 4) readonly buffer ShadowInfos
{
    uvec2 shadowInfos[]; // first map, map count: one per shadowed light in record order
};

layout(set = 0, binding = 5) uniform ShadowBlock
{
    mat4 shadowMatrices[LIT_SHADOW_MAP_COUNT];
    vec4 shadowSplits[LIT_SHADOW_MAP_COUNT]; // near, far (from the camera's near plane), 1 / texel size
    vec4 shadowMapSizes[LIT_SHADOW_MAP_COUNT];
    vec4 shadowParameters; // x: constant depth bias; z: depth bias per unit of the light's slope
    uint cascadeCount;
} shadow;

layout(set = 0, binding = 6) uniform sampler2D shadowMaps[LIT_SHADOW_MAP_COUNT];

// The depth shadow map `map` holds at `at`. Each slot is read with a constant index: a device need
// not index an array of images with a variable (shaderSampledImageArrayDynamicIndexing, which lavapipe
// in Mesa 22.3 lacks). On lavapipe this costs a frame 0.1 to 0.4 % more instructions than a loop
// over the light's own maps indexed by the loop (docs/software-devices.md).
#if LIT_SHADOW_MAP_COUNT != 4
#error "shadowMapDepth reads four shadow-map slots"
#endif
float shadowMapDepth(uint map, vec2 at)
{
    float depth = 1.0;
    if (map == 0u)
        depth = texture(shadowMaps[0], at).r;
    if (map == 1u)
        depth = texture(shadowMaps[1], at).r;
    if (map == 2u)
        depth = texture(shadowMaps[2], at).r;
    if (map == 3u)
        depth = texture(shadowMaps[3], at).r;
    return depth;
}

// 1 where the light reaches the point, 0 where a caster nearer the light hides it; the cascade is
// the first whose range holds the point's distance from the camera's near plane. Surfaces the light
// grazes get more bias, so that they do not shadow themselves.
float shadowFactor(uvec2 info, vec3 worldPosition, float lightCosine)
{
    float cosine = clamp(lightCosine, 0.05, 1.0);
    float bias = shadow.shadowParameters.x + shadow.shadowParameters.z * sqrt(1.0 - cosine * cosine) / cosine;
    float distance = -(technique.view * vec4(worldPosition, 1.0)).z - technique.nearPlane;
    uint end = min(info.x + info.y, uint(LIT_SHADOW_MAP_COUNT));
    uint map = end;
    for (uint m = info.x; m < end; ++m)
    {
        if (distance <= shadow.shadowSplits[m].y)
        {
            map = m;
            break;
        }
    }
    if (map == end)
        return 1.0;
    vec4 at = shadow.shadowMatrices[map] * vec4(worldPosition, 1.0);
    at /= at.w;
    if (any(lessThan(at.xy, vec2(0.0))) || any(greaterThan(at.xy, vec2(1.0))))
        return 1.0;
    return at.z - bias > shadowMapDepth(map, at.xy) ? 0.0 : 1.0;
}

// The light a directional light record gives a surface of that normal.
vec3 directionalLight(LightRecord light, vec3 normal)
{
    return light.colourParameter.rgb * max(dot(normal, normalize(light.directionParameter.xyz)), 0.0);
}

// A point or spot light: its reach is its intensity; it fades to nothing at the edge of its reach.
vec3 pointLight(LightRecord light, vec3 normal, vec3 worldPosition)
{
    vec3 toLight = light.positionIntensity.xyz - worldPosition;
    float reach = light.positionIntensity.w;
    float distance = length(toLight);
    float fade = clamp(1.0 - distance / reach, 0.0, 1.0);
    return light.colourParameter.rgb * fade * fade * max(dot(normal, toLight / max(distance, 1e-4)), 0.0);
}

// Every light's contribution at the pixel (its window position picks the cluster).
vec3 incomingLight(vec3 normal, vec3 worldPosition, vec2 fragCoord)
{
    uvec4 visible = header.visibleCounts;  // kinds 0, 2, 1
    uvec4 shadowed = header.shadowedCounts; // kinds 0, 2, 1
    uint shadowedBase = visible.x + visible.y + visible.z;
    vec3 light = vec3(0.0);
    for (uint i = 0u; i < visible.z; ++i)
        light += directionalLight(lights[visible.x + i], normal);
    for (uint i = 0u; i < shadowed.z; ++i)
    {
        uint record = shadowedBase + shadowed.x + i;
        float cosine = dot(normal, normalize(lights[record].directionParameter.xyz));
        float lit = cosine > 0.0 ? shadowFactor(shadowInfos[shadowed.x + i], worldPosition, cosine) : 1.0;
        light += lit * directionalLight(lights[record], normal);
    }
    // The light list has no clusters: its grid is empty and binding 3 holds a stand-in.
    if (header.gridSize.x != 0u)
    {
        uvec2 tile = uvec2(fragCoord) / CLUSTER_TILE_SIZE;
        uint cluster = tile.x * header.clusterStrides.x + tile.y * header.clusterStrides.y;
        uint count = min(clusters[cluster].counts.x + clusters[cluster].counts.y, CLUSTER_MAX_LIGHTS);
        // One loop for each source rather than a choice per record, which would read both.
        uint recordCount = shadowedBase + shadowed.x + shadowed.y + shadowed.z;
        if (recordCount <= LIT_UNIFORM_LIGHT_RECORDS)
        {
            for (uint i = 0u; i < count; ++i)
                light += pointLight(uniformLights[clusters[cluster].lights[i]], normal, worldPosition);
        }
        else
        {
            for (uint i = 0u; i < count; ++i)
                light += pointLight(lights[clusters[cluster].lights[i]], normal, worldPosition);
        }
    }
    return light;
}

// What a surface gets from the sky wherever it faces.
const vec3 ambientLight = vec3(0.2);

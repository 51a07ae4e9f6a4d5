// One invocation per cluster: the spheres of the visible point and spot lights (view space) that
// reach into the cluster's tile between the near and far planes, written as light record indices.
// The work-group size comes from specialisation constants 1, 2 and 3, the render size (which places
// the tiles; the last of a row or column is partial) from 4 and 5.

#include "common/lightClusters.glsl"

layout(local_size_x_id = 1, local_size_y_id = 2, local_size_z_id = 3) in;
layout(constant_id = 4) const uint renderWidth = 1u;
layout(constant_id = 5) const uint renderHeight = 1u;

layout(set = 0, binding = 0) uniform Technique
{
#include "common/technique.glsl"
} technique;

// A storage buffer: its counts end the loop (see common/lighting.glsl).
layout(set = 0, binding = 1) readonly buffer Header
{
    LIGHT_HEADER_MEMBERS
} header;

layout(set = 0, binding = 2) readonly buffer Spheres
{
    vec4 spheres[];
};

layout(set = 0, binding = 3) writeonly buffer Clusters
{
    LightCluster clusters[];
};

vec4 row(mat4 m, int r)
{
    return vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
}

vec4 normalisedPlane(vec4 plane)
{
    return plane / length(plane.xyz);
}

// The record index of sphere i: spheres are visible kind 0, visible kind 2, shadowed kind 0, shadowed
// kind 2; records are visible kinds 0, 1, 2, then shadowed kinds 0, 1, 2.
uint recordOfSphere(uint i)
{
    uvec4 v = header.visibleCounts;  // kinds 0, 2, 1
    uvec4 s = header.shadowedCounts; // kinds 0, 2, 1
    uint shadowedBase = v.x + v.y + v.z;
    if (i < v.x)
        return i;
    if (i < v.x + v.y)
        return i + v.z;
    i -= v.x + v.y;
    if (i < s.x)
        return shadowedBase + i;
    return shadowedBase + i + s.z;
}

void main()
{
    uvec3 grid = header.gridSize.xyz;
    uint cluster = gl_GlobalInvocationID.x;
    if (cluster >= grid.x * grid.y * grid.z)
        return;
    uvec2 tile = uvec2(cluster % grid.x, (cluster / grid.x) % grid.y);
    vec2 size = vec2(float(renderWidth), float(renderHeight));
    // The tile's edges in clip space (y grows downwards, as the rendered image's rows).
    vec2 low = vec2(tile * CLUSTER_TILE_SIZE) / size * 2.0 - 1.0;
    vec2 high = min(vec2((tile + 1u) * CLUSTER_TILE_SIZE), size) / size * 2.0 - 1.0;
    mat4 projection = technique.clipProjection;
    vec4 rowX = row(projection, 0), rowY = row(projection, 1), rowW = row(projection, 3);
    vec4 planes[4] = vec4[4](normalisedPlane(rowX - low.x * rowW), normalisedPlane(high.x * rowW - rowX),
                             normalisedPlane(rowY - low.y * rowW), normalisedPlane(high.y * rowW - rowY));

    uint sphereCount = header.visibleCounts.x + header.visibleCounts.y + header.shadowedCounts.x +
                       header.shadowedCounts.y;
    uint unshadowedSpheres = header.visibleCounts.x + header.visibleCounts.y;
    uint written = 0u, unshadowed = 0u;
    for (uint i = 0u; i < sphereCount && written < CLUSTER_MAX_LIGHTS; ++i)
    {
        vec4 sphere = spheres[i];
        bool inside = -sphere.z + sphere.w > technique.nearPlane && -sphere.z - sphere.w < technique.farPlane;
        for (int p = 0; p < 4 && inside; ++p)
            inside = dot(planes[p].xyz, sphere.xyz) + planes[p].w > -sphere.w;
        if (!inside)
            continue;
        clusters[cluster].lights[written] = recordOfSphere(i);
        ++written;
        if (i < unshadowedSpheres)
            ++unshadowed;
    }
    clusters[cluster].counts = uvec4(unshadowed, written - unshadowed, 0u, 0u);
}

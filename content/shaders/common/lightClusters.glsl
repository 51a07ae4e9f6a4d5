// The clustered light lists shared by the light culler (which writes them) and the lit shaders
// (which read them). The screen is cut into tiles of CLUSTER_TILE_SIZE pixels, one cluster each.

#define CLUSTER_TILE_SIZE 32u
// 1056 bytes: the counts (lights without shadow, lights with shadow, 0, 0), then the indices of those
// light records, those without shadow first.
#define CLUSTER_MAX_LIGHTS 260u
struct LightCluster
{
    uvec4 counts;
    uint lights[CLUSTER_MAX_LIGHTS];
};

// The light header (64 bytes): visible counts without shadow of kinds 0, 2, 1; the same with shadow;
// the grid size in clusters (X, Y, 1, 0); the cluster strides (1, X, X x Y, 0).
#define LIGHT_HEADER_MEMBERS \
    uvec4 visibleCounts;     \
    uvec4 shadowedCounts;    \
    uvec4 gridSize;          \
    uvec4 clusterStrides;

// A light record (48 bytes): position and intensity; the negated direction and the first parameter;
// the colour and the second parameter. Records are in the order: without shadow kinds 0, 1, 2, then
// with shadow kinds 0, 1, 2.
struct LightRecord
{
    vec4 positionIntensity;
    vec4 directionParameter;
    vec4 colourParameter;
};

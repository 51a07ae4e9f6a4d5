#version 450
// A tiny scene for the ambient occlusion, traced per pixel: a wall facing the camera at distance
// `wallDistance` and, when asked, a floor at height `floorHeight` meeting it in an inside corner, or a
// post facing the camera at distance `postDistance` (0: none) over the middle eighth of the view's
// width, in front of the wall. The camera sits at the origin looking along -z. Writes the surface's world normal packed into 0..1
// and its depth as the camera's projection (near and far planes, depth 0 to 1) gives it.

layout(location = 0) in vec2 texCoord;

layout(set = 0, binding = 1) uniform Scene
{
    vec2 tanHalfFov;
    vec2 nearFar;
    float wallDistance;
    float floorHeight;
    uint withFloor;
    float postDistance;
} scene;

layout(location = 0) out vec4 outNormal;

void main()
{
    vec2 ndc = texCoord * 2.0 - 1.0;
    vec3 direction = vec3(ndc.x * scene.tanHalfFov.x, -ndc.y * scene.tanHalfFov.y, -1.0);
    float distance = scene.wallDistance; // along -z
    vec3 normal = vec3(0.0, 0.0, 1.0);
    if (scene.withFloor != 0u && direction.y < 0.0)
    {
        float floorDistance = scene.floorHeight / direction.y;
        if (floorDistance < distance)
        {
            distance = floorDistance;
            normal = vec3(0.0, 1.0, 0.0);
        }
    }
    if (scene.postDistance > 0.0 && abs(ndc.x) < 0.125)
        distance = scene.postDistance;
    outNormal = vec4(normal * 0.5 + 0.5, 1.0);
    float near = scene.nearFar.x, far = scene.nearFar.y;
    gl_FragDepth = far * (distance - near) / ((far - near) * distance);
}

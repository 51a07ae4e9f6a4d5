#version 450
// The sky's full-screen triangle: each corner's view direction from the inverse of the camera's
// projection times its rotation. The sky lies on the far plane.

layout(location = 0) in vec3 inPosition;

layout(set = 0, binding = 0) uniform Sky
{
    mat4 inverseProjectionRotation;
} sky;

layout(location = 0) out vec3 outDirection;

void main()
{
    vec4 far = sky.inverseProjectionRotation * vec4(inPosition.xy, 1.0, 1.0);
    outDirection = far.xyz / far.w;
    gl_Position = vec4(inPosition.xy, 1.0, 1.0);
}

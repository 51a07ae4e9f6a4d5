#version 450
// A sky from each pixel's view direction: the inverse of the camera's projection times its rotation
// turns the pixel's clip position back into a world direction; blue overhead, pale at the horizon,
// a darker ground colour below it.

layout(location = 0) in vec2 inClip;

layout(set = 0, binding = 0) uniform Sky
{
    mat4 inverseProjectionRotation;
} sky;

layout(location = 0) out vec4 outColour;

void main()
{
    vec4 far = sky.inverseProjectionRotation * vec4(inClip, 1.0, 1.0);
    vec3 direction = normalize(far.xyz / far.w);
    float up = direction.y;
    vec3 zenith = vec3(0.18, 0.36, 0.78), horizon = vec3(0.72, 0.80, 0.90), ground = vec3(0.30, 0.28, 0.26);
    vec3 colour = up >= 0.0 ? mix(horizon, zenith, sqrt(up)) : mix(horizon, ground, sqrt(-up));
    outColour = vec4(colour, 1.0);
}

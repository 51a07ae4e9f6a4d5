#version 450
// Daylight sky: a gradient from the horizon's haze to the zenith's blue, the sun's disc and glow, and
// the cloud cover of the sky material's texture laid over the dome.

layout(location = 0) in vec3 inDirection;

layout(set = 1, binding = 0) uniform sampler2D clouds;

layout(location = 0) out vec4 outColor;

// Towards the sun: the opposite of the scene's sun light direction.
const vec3 toSun = normalize(vec3(0.45, 0.75, 0.48));

void main()
{
    vec3 d = normalize(inDirection);
    float up = max(d.y, 0.0);
    vec3 zenith = vec3(0.18, 0.36, 0.75);
    vec3 horizon = vec3(0.7, 0.78, 0.86);
    vec3 colour = mix(horizon, zenith, pow(up, 0.5));
    float sunAngle = max(dot(d, toSun), 0.0);
    colour += vec3(1.0, 0.9, 0.7) * (pow(sunAngle, 400.0) * 8.0 + pow(sunAngle, 12.0) * 0.35);
    if (d.y > 0.0)
    {
        // The dome's texture: u around the vertical axis, v from the zenith to the horizon.
        vec2 uv = vec2(atan(d.z, d.x) / 6.2831853 + 0.5, acos(clamp(d.y, 0.0, 1.0)) / 1.5707963);
        vec4 cloud = texture(clouds, uv);
        colour = mix(colour, cloud.rgb * (0.8 + 0.4 * sunAngle), cloud.a * smoothstep(0.0, 0.15, d.y));
    }
    else
        colour = mix(horizon, vec3(0.3, 0.3, 0.32), min(-d.y * 4.0, 1.0));
    outColor = vec4(colour, 1.0);
}

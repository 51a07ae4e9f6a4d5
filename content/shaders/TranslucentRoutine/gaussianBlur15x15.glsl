// One direction of a separable 15 x 15 Gaussian (sigma 3.5) over the level's own size: the pass's
// block holds the level's width and height and their inverses.

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform sampler2D source;
layout(set = 0, binding = 1) uniform Level
{
    vec4 size; // width, height, 1 / width, 1 / height
} level;

vec4 blur(vec2 step)
{
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -7; i <= 7; ++i)
    {
        float weight = exp(-float(i * i) / (2.0 * 3.5 * 3.5));
        sum += weight * texture(source, texCoord + float(i) * step);
        total += weight;
    }
    return sum / total;
}

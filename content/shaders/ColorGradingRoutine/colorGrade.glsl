// The colour gradient is a 16 x 16 x 16 lookup table laid out as sixteen 16 x 16 slices side by side
// (256 x 16 texels): red runs along x within a slice, green along y, blue picks the slice.

layout(set = 0, binding = 0) uniform sampler2D sourceColour;
layout(set = 0, binding = 1) uniform sampler2D colorGradient;

const float kGradientSize = 16.0;

vec3 gradeColour(vec3 colour)
{
    vec3 c = clamp(colour, 0.0, 1.0) * (kGradientSize - 1.0);
    float slice = floor(c.b);
    float blend = c.b - slice;
    vec2 inSlice = (c.rg + 0.5) / vec2(kGradientSize * kGradientSize, kGradientSize);
    vec2 lower = inSlice + vec2(slice / kGradientSize, 0.0);
    vec2 upper = inSlice + vec2(min(slice + 1.0, kGradientSize - 1.0) / kGradientSize, 0.0);
    return mix(texture(colorGradient, lower).rgb, texture(colorGradient, upper).rgb, blend);
}

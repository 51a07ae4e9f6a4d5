#version 450
// Synthetic images for the post-processing routines, chosen by the block's kind:
// 0 flat colour; 1 a ramp of colour x (u x scale) left to right; 2 colour in the one pixel at
// `spot`, black elsewhere; 3 a card of red growing along u, green along v and blue in bands; 4 a
// hard diagonal edge: colour right of the line x = spot.x + y x scale (in pixels), black left of it.

layout(location = 0) in vec2 inTexCoord;

layout(set = 0, binding = 1) uniform Pattern
{
    vec4 colour;
    vec2 spot;
    float scale;
    uint kind;
} pattern;

layout(location = 0) out vec4 outColor;

void main()
{
    vec2 uv = inTexCoord;
    if (pattern.kind == 0u)
        outColor = pattern.colour;
    else if (pattern.kind == 1u)
        outColor = vec4(pattern.colour.rgb * (uv.x * pattern.scale), 1.0);
    else if (pattern.kind == 2u)
        outColor = all(equal(floor(gl_FragCoord.xy), pattern.spot)) ? pattern.colour : vec4(0.0, 0.0, 0.0, 1.0);
    else if (pattern.kind == 3u)
        outColor = vec4(uv.x, uv.y, fract(floor((uv.x + uv.y) * 4.0) * 0.375), 1.0);
    else
        outColor = gl_FragCoord.x > pattern.spot.x + gl_FragCoord.y * pattern.scale ? pattern.colour
                                                                                       : vec4(0.0, 0.0, 0.0, 1.0);
}

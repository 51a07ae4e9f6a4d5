// Material textures are read with anisotropic filtering, which a software device (lavapipe, llvmpipe)
// does as an elliptical average over every texel of a box as large as the pixel quad's footprint at
// the chosen level, the box taken from the texture coordinates' differences across the quad. Where
// perspective interpolation runs wild within a quad (a triangle passing close to the camera plane, its
// helper pixels far outside it) the footprint outgrows even the coarsest level, and that box held one
// tile for minutes. Such a quad reads the coarsest level instead (the texture's mean where that level
// is one texel), around the middle, with coordinates one coarsest texel apart from pixel to pixel:
// the footprint picks that level, and its box is one texel. Every other quad is sampled exactly as
// texture() samples it. The footprint is measured with coarse derivatives, the same for the four
// pixels of a quad, so a quad never mixes the two reads.

// The largest footprint, in texels of the coarsest level, sampled as it stands: sane quads stay below
// about 17 (the largest anisotropy, 16, plus the filter's own texel).
const float kMaxMaterialFootprint = 64.0;

vec4 sampleMaterial(sampler2D material, vec2 texCoord)
{
    vec2 texels = vec2(textureSize(material, 0));
    float coarsest = float(textureQueryLevels(material) - 1);
    float footprint =
        max(length(dFdxCoarse(texCoord) * texels), length(dFdyCoarse(texCoord) * texels)) * exp2(-coarsest);
    bool sane = footprint <= kMaxMaterialFootprint; // false where it is not a number
    // Half a coarsest texel either side of the middle: -0.5 in a quad's first column or row, 0.5 in
    // its second.
    vec2 middle = 0.5 + (fract(gl_FragCoord.xy * 0.5) * 2.0 - 1.0) * exp2(coarsest) / texels;
    return texture(material, sane ? texCoord : middle);
}

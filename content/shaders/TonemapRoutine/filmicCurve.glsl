// The filmic tone curve shared by both tonemap effects. The block's twelve floats are, in order:
// luminance key, white scale, shoulder strength, linear strength, linear angle, toe strength,
// toe numerator, toe denominator, auto-exposure ratio and three unused values.

layout(set = 0, binding = 1) uniform Tonemap
{
    float luminanceKey;
    float whiteScale;
    float shoulderStrength;
    float linearStrength;
    float linearAngle;
    float toeStrength;
    float toeNumerator;
    float toeDenominator;
    float autoExposureRatio;
    float unused0;
    float unused1;
    float unused2;
} tonemap;

vec3 filmicCurve(vec3 x)
{
    float a = tonemap.shoulderStrength;
    float b = tonemap.linearStrength;
    float c = tonemap.linearAngle;
    float d = tonemap.toeStrength;
    float e = tonemap.toeNumerator;
    float f = tonemap.toeDenominator;
    return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f;
}

// Exposed colour through the curve, scaled so that the white scale maps to 1.
vec3 toneMap(vec3 colour, float exposure)
{
    vec3 white = filmicCurve(vec3(tonemap.whiteScale));
    return filmicCurve(max(colour * exposure, vec3(0.0))) / white;
}

#version 450
// Fills the gaps between the gathered samples: each premultiplied layer becomes the mean of itself
// and the flood-fill kernel's taps around it.

layout(set = 0, binding = 0) uniform sampler2D nearLayer;
layout(set = 0, binding = 1) uniform sampler2D farLayer;
layout(set = 0, binding = 2) uniform FloodFill
{
    vec4 kernel[8];
    uint recordCount;
} fill;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outNear;
layout(location = 1) out vec4 outFar;

void main()
{
    vec4 near = texture(nearLayer, texCoord);
    vec4 far = texture(farLayer, texCoord);
    float count = 1.0;
    // Always eight taps, those past the kernel's records weighted 0: with the kernel's own count as
    // the loop bound, lavapipe kept memory of every frame this pass ran (tens of megabytes a second).
    for (uint i = 0u; i < 8u; ++i)
    {
        vec4 record = fill.kernel[i];
        float on = i < fill.recordCount ? 1.0 : 0.0;
        near += (texture(nearLayer, texCoord + record.xy) + texture(nearLayer, texCoord + record.zw)) * on;
        far += (texture(farLayer, texCoord + record.xy) + texture(farLayer, texCoord + record.zw)) * on;
        count += 2.0 * on;
    }
    outNear = near / count;
    outFar = far / count;
}

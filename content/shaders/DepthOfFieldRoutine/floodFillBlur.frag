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
    for (uint i = 0u; i < fill.recordCount && i < 8u; ++i)
    {
        vec4 record = fill.kernel[i];
        near += texture(nearLayer, texCoord + record.xy) + texture(nearLayer, texCoord + record.zw);
        far += texture(farLayer, texCoord + record.xy) + texture(farLayer, texCoord + record.zw);
        count += 2.0;
    }
    outNear = near / count;
    outFar = far / count;
}

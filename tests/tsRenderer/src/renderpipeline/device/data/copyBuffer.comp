#version 450
// Copies a storage buffer word for word into another, for reading back what a pass wrote.

layout(local_size_x = 64) in;

layout(set = 0, binding = 0) readonly buffer Source
{
    uint words[];
} source;

layout(set = 0, binding = 1) writeonly buffer Target
{
    uint words[];
} target;

void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i < source.words.length())
        target.words[i] = source.words[i];
}

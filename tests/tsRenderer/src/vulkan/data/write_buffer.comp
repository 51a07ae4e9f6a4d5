#version 450
// Writes the value the geometry pass reads.
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) writeonly buffer Values
{
    vec4 value;
};
void main()
{
    value = vec4(0.2, 0.4, 0.6, 1.0);
}

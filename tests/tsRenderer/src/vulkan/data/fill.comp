#version 450
// Writes green over the whole image when the work-group size comes from the specialisation.
layout(local_size_x_id = 1, local_size_y_id = 2, local_size_z_id = 3) in;
layout(set = 0, binding = 0, rgba8) uniform writeonly image2D target;
void main()
{
    imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(0.0, 1.0, 0.0, 1.0));
}

#version 450
// The full-screen triangle at the far plane: the sky is drawn where nothing nearer was.

layout(location = 0) in vec3 inPosition;

layout(location = 0) out vec2 outClip;

void main()
{
    outClip = inPosition.xy;
    gl_Position = vec4(inPosition.xy, 1.0, 1.0);
}

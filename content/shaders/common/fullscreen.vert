#version 450
// The full-screen triangle of every full-screen pass: positions already in clip space, texture
// coordinates running 0 to 1 across the visible part.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inTexCoord;

layout(location = 0) out vec2 outTexCoord;

void main()
{
    outTexCoord = inTexCoord;
    gl_Position = vec4(inPosition, 1.0);
}

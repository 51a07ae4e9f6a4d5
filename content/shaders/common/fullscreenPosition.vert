#version 450
// The full-screen triangle without texture coordinates, for passes that address pixels by
// gl_FragCoord.

layout(location = 0) in vec3 inPosition;

void main()
{
    gl_Position = vec4(inPosition, 1.0);
}

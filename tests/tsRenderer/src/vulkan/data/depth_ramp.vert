#version 450
// The full-viewport triangle at a depth rising from 0 at the left edge to 1 at the right edge.
layout(location = 0) out vec2 uv;
void main()
{
    uv = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(uv * 2.0 - 1.0, uv.x, 1.0);
}

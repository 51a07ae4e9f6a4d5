#version 450
// Depth only: the rasteriser writes the depth, the fragment stage nothing.

void main()
{
}

// Both composites' block: the half size of the layers and its inverse.
layout(set = 0, binding = 0) uniform Composite
{
    vec2 halfSize;
    vec2 inverseHalfSize;
} composite;

// The pipeline's per-frame camera block (CommonTechniqueData, 260 bytes): include it inside a
// uniform block declaration so every shader reads the same members at the same offsets.
    mat4 view;
    mat4 clipProjection;
    mat4 viewProjection;
    vec4 cameraPosition;
    vec4 animatedParameters;
    vec4 constantParameters;
    float nearPlane;
    float farPlane;
    float deltaTime;
    float time;
    float pipelineFactor;

// The sizes of the lit effects' set-0 layout that the shaders and the engine must agree on, read by
// both: common/lighting.glsl includes this file, and so do the C++ headers (LitBindingSets.h,
// SharedData.h, EffectTable.h). Plain defines only, which both languages take.
#ifndef CORVANE_LIT_LAYOUT
#define CORVANE_LIT_LAYOUT

// The shadow maps at set 0 binding 6 in every chain (the shadow block's arrays are as long).
#define LIT_SHADOW_MAP_COUNT 4

// The light records bound again as a uniform block at set 0 binding 7: the first ones of the records.
#define LIT_UNIFORM_LIGHT_RECORDS 256u

#endif

// The debug overlay's draw lists, drawn by the UI routine: ImGui's vertices (two floats of position,
// two of texture coordinate, an RGBA8 colour) with the font atlas or another texture at set 2.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> debugUIEffects()
{
    constexpr uint32_t kColourFormat = 3; // four normalised bytes
    EffectDesc ui;
    ui.name = "imguiUIShader";
    ui.vertexShader = "DebugUI/imguiUIShader.vert.spv";
    ui.fragmentShader = "DebugUI/imguiUIShader.frag.spv";
    ui.vertexLayout = {kTexCoordFormat, kTexCoordFormat, kColourFormat};
    ui.bindings = {
        {0, 0, kDynamicUniform, kVertex}, // technique block
        {0, 1, kUniform, kVertex},        // the UI routine's clip-space correction
        {1, 0, kDynamicUniform, kVertex}, // item record
        {1, 1, kDynamicUniform, kVertex}, // view record
        {2, 0, kImage, kFragment},        // font atlas or texture
    };
    return {ui};
}

} // namespace ts::content

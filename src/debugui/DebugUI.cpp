/*
 * Connects a private Dear ImGui context to the engine. The constructor sizes and scales the
 * context and creates the sampler, the font texture and two GPU buffers in one resource pool. init
 * then binds the effect, the "UI" render set and the input listeners, and after that update and
 * then render run each frame. Engine key and mouse events reach ImGui's IO block through free
 * handlers whose context is a Binding holding the owner, an ImGui-side code and a Role. render
 * turns every ImGui draw command into one pooled render item and writes all vertices and widened
 * indices into the buffers from offset 0.
 */
#include "debugui/DebugUI.h"

#include "ImageData.h"
#include "Material.h"
#include "Mesh.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "RoutinePass.h"
#include "Sampler.h"
#include "Texture.h"
#include "app/Input.h"
#include "app/Logger.h"
#include "app/WindowApplication.h"
#include "gfx/Gfx.h"
#include "gfx/PixelFormat.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// What a listener does to the IO block.
enum Role : uint32_t
{
    ShortcutDown,
    EditingKeyDown,
    CtrlDown,
    ShortcutUp,
    EditingKeyUp,
    CtrlUp,
    MouseButtonDown,
    MouseButtonUp,
    WheelUp,
    WheelDown,
};

constexpr uint32_t shortcutKeys[] = {KEY_A, KEY_A + 2, KEY_A + 21, KEY_A + 23, KEY_A + 24, KEY_Z}; // A C V X Y Z
constexpr uint32_t editingKeys[] = {KEY_LEFT,   KEY_RIGHT,  KEY_UP,     KEY_DOWN, KEY_TAB, KEY_BACKSPACE,
                                    KEY_DELETE, KEY_ENTER, KEY_ESCAPE, KEY_HOME, KEY_END};

struct KeyMapEntry
{
    ImGuiKey key;
    uint32_t code;
};
// Tells ImGui which engine key code stands for each of its navigation and shortcut keys. The
// handlers then index io.KeysDown by those same engine codes, so every code here must be a valid
// KeysDown index.
constexpr KeyMapEntry keyMap[] = {
    {ImGuiKey_Tab, KEY_TAB},         {ImGuiKey_LeftArrow, KEY_LEFT},    {ImGuiKey_RightArrow, KEY_RIGHT},
    {ImGuiKey_UpArrow, KEY_UP},      {ImGuiKey_DownArrow, KEY_DOWN},    {ImGuiKey_Home, KEY_HOME},
    {ImGuiKey_End, KEY_END},         {ImGuiKey_Delete, KEY_DELETE},     {ImGuiKey_Backspace, KEY_BACKSPACE},
    {ImGuiKey_Enter, KEY_ENTER},     {ImGuiKey_Escape, KEY_ESCAPE},     {ImGuiKey_A, KEY_A},
    {ImGuiKey_C, KEY_A + 2},         {ImGuiKey_V, KEY_A + 21},          {ImGuiKey_X, KEY_A + 23},
    {ImGuiKey_Y, KEY_A + 24},        {ImGuiKey_Z, KEY_Z},
};

// ImGui needs a positive time step; a frame timed at zero still counts as a short one.
constexpr float shortestFrame = 1.0e-6f;

// Handles every key listener registered through addKeyListener. The context is that listener's
// Binding. Returning WantCaptureKeyboard reports whether ImGui wants the event for itself.
bool onKey(void* context)
{
    const auto* binding = static_cast<const DebugUI::Binding*>(context);
    ImGuiIO& io = binding->owner->getIO();
    switch (binding->role)
    {
    // Shortcut listeners are registered with their ctrl flag set, so the press also turns Ctrl on
    // for ImGui.
    case ShortcutDown:
        io.KeysDown[binding->code] = true;
        io.KeyCtrl = true;
        break;
    case EditingKeyDown:
        io.KeysDown[binding->code] = true;
        break;
    case CtrlDown:
        io.KeyCtrl = true;
        break;
    // Releasing any shortcut or editing key also clears Ctrl. The Ctrl repeat listener turns it
    // back on while Ctrl is still held.
    case ShortcutUp:
    case EditingKeyUp:
        io.KeysDown[binding->code] = false;
        io.KeyCtrl = false;
        break;
    case CtrlUp:
        io.KeyCtrl = false;
        break;
    default:
        break;
    }
    return io.WantCaptureKeyboard;
}

// The character listener's context is the DebugUI itself, not a Binding.
bool onCharacter(void* context, uint32_t character)
{
    ImGuiIO& io = static_cast<DebugUI*>(context)->getIO();
    io.AddInputCharacter(character);
    return io.WantCaptureKeyboard;
}

// The context is the listener's Binding. Its code is ImGui's button index, which only the button
// roles read.
bool onMouse(void* context, float, float, float, float)
{
    const auto* binding = static_cast<const DebugUI::Binding*>(context);
    ImGuiIO& io = binding->owner->getIO();
    switch (binding->role)
    {
    case MouseButtonDown:
        io.MouseDown[binding->code] = true;
        break;
    case MouseButtonUp:
        io.MouseDown[binding->code] = false;
        break;
    // Assigned, not added: two wheel notches before a frame still give 1.
    case WheelUp:
        io.MouseWheel = 1.0f;
        break;
    case WheelDown:
        io.MouseWheel = -1.0f;
        break;
    default:
        break;
    }
    return io.WantCaptureMouse;
}

// x' = 2x / width - 1, y' = 1 - 2y / height: window pixels to clip space, y down.
Mat4 pixelProjection(float width, float height)
{
    // Indices 12 and 13 carry the translation. For example, with a 1280x720 window, pixel (0, 0)
    // maps to (-1, 1) and pixel (1280, 720) maps to (1, -1).
    Mat4 p;
    p.m[0] = 2.0f / width;
    p.m[5] = -2.0f / height;
    p.m[12] = -1.0f;
    p.m[13] = 1.0f;
    return p;
}

} // namespace

// Example: render 3840x2160, window 2560x1440 and reference 1280x720 give min(2, 2) = 2. A
// 1024x768 window gives min(0.8, 1.07) = 0.8, which is raised to 1.
float overlayScale(PixelSize renderSize, PixelSize windowSize, PixelSize referenceSize)
{
    const float x = static_cast<float>(std::min(renderSize.width, windowSize.width)) /
                    static_cast<float>(referenceSize.width);
    const float y = static_cast<float>(std::min(renderSize.height, windowSize.height)) /
                    static_cast<float>(referenceSize.height);
    return std::max(1.0f, std::min(x, y));
}

DebugUI::DebugUI(Renderer* renderer, PixelSize renderSize, PixelSize windowSize, PixelSize referenceSize,
                 uint64_t vertexBufferBytes, uint64_t indexBufferBytes)
    : registry(renderer->getRegistry()), drawPool(renderer, DrawBlockSize),
      vertexCapacity(vertexBufferBytes / VertexBytes), indexCapacity(indexBufferBytes / IndexBytes)
{
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    io = &ImGui::GetIO();

    io->DisplaySize = ImVec2(static_cast<float>(windowSize.width), static_cast<float>(windowSize.height));
    // A 1920x1080 render in a 1280x720 window gives a scale of 1.5. render uses this to turn
    // ImGui's window-pixel clip rectangles into render pixels.
    io->DisplayFramebufferScale =
        ImVec2(static_cast<float>(renderSize.width) / static_cast<float>(windowSize.width),
               static_cast<float>(renderSize.height) / static_cast<float>(windowSize.height));
    const float scale = overlayScale(renderSize, windowSize, referenceSize);
    // overlayScale never returns less than 1, so at 1 nothing is scaled.
    if (scale > 1.0f)
    {
        ImGui::GetStyle().ScaleAllSizes(scale);
        io->FontGlobalScale = scale;
    }

    // The pool is allocated once, inside createFontTexture, after these buffers and the font image
    // were created in it.
    pool = registry->createResourcePool();
    vertexBuffer = pool->createBuffer(vertexBufferBytes, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Vertex);
    indexBuffer = pool->createBuffer(indexBufferBytes, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Index);

    gfx::SamplerDesc desc{};
    desc.mipmapMode = 1;
    desc.minFilter = 1;
    desc.magFilter = 1;
    desc.addressModeU = desc.addressModeV = desc.addressModeW = 2;
    desc.borderColor = 4;
    sampler = registry->createSampler(desc);

    createFontTexture();

    style = DebugPanelStyle{};
    style.push(); // never popped: the overlay's look
}

// The library's default font as the texture "DefaultFont"; a null texture id in the draw data means it.
void DebugUI::createFontTexture()
{
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io->Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    // The size is computed in 64 bits from the atlas's RGBA32 pixels, 4 bytes each, which ImGui
    // keeps owning.
    ImageData image(pixels, uint64_t{w} * h * 4, w, h, gfx::PixelFormat::R8G8B8A8Srgb);
    fontImage = pool->createImage(gfx::ImageKind::Image2D, w, h, 1, gfx::PixelFormat::R8G8B8A8Srgb, 1, 1,
                                  gfx::ImageUsage::TransferDst | gfx::ImageUsage::Sampled);
    // Reuses a "DefaultFont" texture the registry already holds and otherwise creates one; either
    // way it gets this overlay's atlas image.
    fontTexture = registry->findTexture("DefaultFont");
    if (!fontTexture)
        fontTexture = registry->createTexture("DefaultFont");
    fontTexture->setImage(fontImage);
    pool->allocate();
    const ImageData* levels[1] = {&image};
    fontTexture->upload(levels, 1, 1);
}

DebugUI::~DebugUI()
{
    // Listeners go first, so no callback can reach this object or a Binding once they are gone. If
    // init never ran, both lists are empty and the null keyboard and mouse are never touched.
    for (const InputListener& listener : keyListeners)
        keyboard->removeListener(listener);
    for (const InputListener& listener : mouseListeners)
        mouse->removeListener(listener);
    panels.clear();
    // Render items are released before the pool that backs them.
    drawPool.trim(0);
    pool->release();
    registry->destroyResourcePool(pool);
    sampler.reset();
    fontTexture.reset();
    scissorRecords.clear();
    ImGui::DestroyContext(context);
}

void DebugUI::init(WindowApplication* window)
{
    // ImGui works on a global current context, so this one is selected before the IO block or any
    // ImGui call is used.
    ImGui::SetCurrentContext(context);
    effect = registry->findEffect("imguiUIShader").get();
    // Every draw's material writes its texture (the font atlas or an image) at set 2, binding 0.
    const RoutineImageBinding texture{0, 0, {RoutineImage{nullptr, sampler ? sampler->getSampler() : nullptr}}};
    // An effect whose set 2 does not fit the one-image binding is dropped. The overlay then has no
    // effect, like a package without one.
    if (effect && refuseUnfitEffect(*effect, setMismatch(*effect, 2, nullptr, 0, &texture, 1)))
        effect = nullptr;
    else if (effect)
    {
        // 8-byte position, 8-byte texture coordinate and 4-byte colour: 20 bytes, matching
        // VertexBytes and ImDrawVert.
        const uint32_t layout[3] = {gfx::PixelFormat::R32G32Float, gfx::PixelFormat::R32G32Float,
                                    gfx::PixelFormat::R8G8B8A8Unorm};
        effect->setVertexLayout(layout, 3);
    }
    else
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "DebugUI: no effect \"imguiUIShader\" in the loaded package; the overlay is not drawn");
    }
    renderSetId = ts::ResourceRegistry::getRenderSetId("UI");

    const std::shared_ptr<InputContext> input = window->getInputContext();
    keyboard = input->keyboard;
    mouse = input->mouse;
    registerInput();

    drawPool.setTexture(fontTexture.get());
    drawPool.setSampler(sampler.get());
    drawPool.setEffect(effect);
    drawPool.setRenderSet(renderSetId);
    // Vertex positions are in window pixels (DisplaySize), not render pixels.
    drawPool.setProjection(pixelProjection(io->DisplaySize.x, io->DisplaySize.y));
}

void DebugUI::addKeyListener(uint32_t action, uint32_t code, bool ctrl, uint32_t role)
{
    // Each Binding is held by unique_ptr, so the address given as userData stays valid while the
    // vector grows.
    bindings.push_back(std::make_unique<Binding>(Binding{this, code, role}));
    InputListener listener;
    listener.action = action;
    listener.code = code;
    listener.ctrl = ctrl ? 1 : 0;
    listener.priority = InputPriority;
    listener.keyCallback = onKey;
    // A copy of the listener is kept so the destructor can remove it.
    listener.userData = bindings.back().get();
    keyboard->addKeyListener(listener);
    keyListeners.push_back(listener);
}

void DebugUI::addMouseListener(uint32_t action, uint32_t button, uint32_t role)
{
    // MouseDown is indexed left, right, middle; the engine numbers right, left, middle.
    const uint32_t imguiButton = button == Left ? 0 : button == Right ? 1 : 2;
    bindings.push_back(std::make_unique<Binding>(Binding{this, imguiButton, role}));
    InputListener listener;
    listener.action = action;
    listener.code = button;
    listener.priority = InputPriority;
    listener.mouseCallback = onMouse;
    listener.userData = bindings.back().get();
    mouse->addButtonListener(listener);
    mouseListeners.push_back(listener);
}

void DebugUI::registerInput()
{
    if (mouse)
    {
        for (uint32_t button : {Left, Right, Middle})
        {
            addMouseListener(Press, button, MouseButtonDown);
            addMouseListener(Release, button, MouseButtonUp);
        }
        addMouseListener(Press, MouseButton::WheelUp, Role::WheelUp);
        addMouseListener(Press, MouseButton::WheelDown, Role::WheelDown);
    }
    // KeyMap is filled even without a keyboard. Key listeners are registered only when one exists.
    for (const KeyMapEntry& entry : keyMap)
        io->KeyMap[entry.key] = static_cast<int>(entry.code);
    if (!keyboard)
        return;
    for (uint32_t code : shortcutKeys)
        addKeyListener(Press, code, true, ShortcutDown);
    for (uint32_t code : editingKeys)
        addKeyListener(Press, code, false, EditingKeyDown);
    addKeyListener(Press, KEY_CONTROL, false, CtrlDown);
    // Repeats of a held Ctrl turn KeyCtrl back on after another key's release has cleared it.
    addKeyListener(Repeat, KEY_CONTROL, false, CtrlDown);
    for (uint32_t code : shortcutKeys)
        addKeyListener(Release, code, true, ShortcutUp);
    for (uint32_t code : editingKeys)
        addKeyListener(Release, code, false, EditingKeyUp);
    addKeyListener(Release, KEY_CONTROL, false, CtrlUp);

    InputListener characters;
    characters.priority = InputPriority;
    characters.charCallback = onCharacter;
    characters.userData = this;
    keyboard->addCharListener(characters);
    keyListeners.push_back(characters);
}

void DebugUI::update(float frameTime)
{
    // A frame time of 0 becomes 1e-6. Panels are updated even while the overlay is hidden.
    io->DeltaTime = std::max(frameTime, shortestFrame);
    if (mouse)
        io->MousePos = ImVec2(mouse->getX(), mouse->getY());
    for (const auto& panel : panels)
        panel->update(frameTime);
    // The rectangles of the frame drawn last were in use until now.
    scissorRecords.clear();
}

void DebugUI::render()
{
    // Releasing every item leaves nothing of the overlay in the "UI" render set.
    if (!enabled)
    {
        drawPool.trim(0);
        return;
    }
    ImGui::SetCurrentContext(context);
    ImGui::NewFrame();
    for (const auto& panel : panels)
        panel->draw();
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    // Example at a framebuffer scale of 1.5: clip (10, 20, 110, 70) becomes (15, 30, 165, 105) in
    // render pixels.
    data->ScaleClipRects(io->DisplayFramebufferScale);

    vertexData.clear();
    indexData.clear();
    uint64_t item = 0;
    uint64_t baseVertex = 0;
    uint64_t firstIndex = 0;
    // Each list's commands count their offsets from that list's start. baseVertex and firstIndex
    // add the earlier lists' sizes. Example: after a list of 400 vertices and 600 indices, the
    // next list's command with offsets 0 draws from vertex 400 and index 600.
    for (int l = 0; l < data->CmdListsCount; ++l)
    {
        const ImDrawList* list = data->CmdLists[l];
        const auto vertices = static_cast<uint64_t>(list->VtxBuffer.Size);
        const auto indices = static_cast<uint64_t>(list->IdxBuffer.Size);
        // Draw only what fits the two buffers; nothing is written past them.
        if (baseVertex + vertices > vertexCapacity || firstIndex + indices > indexCapacity)
        {
            if (!overflowReported)
                Logger::instance().log(LogLevel::Warning, 2048,
                                       "DebugUI: the overlay's draw data exceeds its buffers; windows left out");
            // The warning is logged once per DebugUI. Every list from the first one that does not
            // fit onward is left out, even a smaller later one.
            overflowReported = true;
            break;
        }
        static_assert(sizeof(ImDrawVert) == VertexBytes, "ImGui's vertex is the effect's 20 bytes");
        const auto* vertexBytes = reinterpret_cast<const uint8_t*>(list->VtxBuffer.Data);
        vertexData.insert(vertexData.end(), vertexBytes, vertexBytes + vertices * VertexBytes);
        // Each 16-bit ImDrawIdx is widened to a 32-bit entry.
        for (const ImDrawIdx index : list->IdxBuffer)
            indexData.push_back(static_cast<uint32_t>(index));

        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            if (command.UserCallback || command.ElemCount == 0)
                continue;
            ts::Texture* texture = fontTexture.get();
            // A non-null texture id is read as a pointer to a registry texture id. A null id means
            // the font atlas.
            if (command.TextureId)
                texture = registry->getTexture(*static_cast<const uint32_t*>(command.TextureId)).get();
            drawPool.bindImage(item, drawPool.viewOf(texture));

            const ImVec4 clip = command.ClipRect;
            // Example: clip (12.5, 30, 212.9, 80.4) gives x 12, y 30, width 200 and height 50. A
            // negative size becomes 0.
            const auto x = static_cast<int32_t>(std::max(0.0f, clip.x));
            const auto y = static_cast<int32_t>(std::max(0.0f, clip.y));
            const float width = std::trunc(clip.z - clip.x);
            const float height = std::trunc(clip.w - clip.y);
            // state is a local, but the rectangle it points to is heap-held in scissorRecords. Its
            // address therefore stays valid after render returns and as the vector grows, until
            // update clears the records.
            scissorRecords.push_back(std::make_unique<gfx::Rect>(
                gfx::Rect{x, y, static_cast<uint32_t>(std::max(0.0f, width)),
                          static_cast<uint32_t>(std::max(0.0f, height))}));
            gfx::DynamicState state{};
            state.scissorCount = 1;
            state.scissors = scissorRecords.back().get();
            drawPool.getMaterial(item)->setParameters(&state);

            // Every item shares the two buffers and differs only in its offsets and index count.
            ts::Mesh* mesh = drawPool.getMesh(item);
            mesh->setBaseVertex(baseVertex + command.VtxOffset);
            mesh->setFirstIndex(firstIndex + command.IdxOffset);
            mesh->setVertexBuffer(vertexBuffer, 0);
            mesh->setIndexBuffer(indexBuffer, command.ElemCount, 0);
            ++item;
        }
        baseVertex += vertices;
        firstIndex += indices;
    }

    // Both buffers are written from offset 0 with exactly this frame's bytes. An empty frame
    // writes nothing.
    gfx::Device* device = registry->getDevice();
    if (!vertexData.empty())
        gfx::updateBuffer(device, vertexBuffer->getBuffer(), 0, vertexData.size(), vertexData.data());
    if (!indexData.empty())
        gfx::updateBuffer(device, indexBuffer->getBuffer(), 0, indexData.size() * IndexBytes, indexData.data());
    // Items beyond the number of commands drawn this frame are released, so the pool shrinks with
    // the frame.
    drawPool.trim(item);
}

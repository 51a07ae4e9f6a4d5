// The overlay host on the recording back end: its scale on large screens, its render items in the
// "UI" set in blocks of 100, the draw data copied with 32-bit indices, the font atlas texture, and the
// keys and clicks it takes before the engine.

#include "debugui/DebugUI.h"

#include "DynamicRenderObject.h"
#include "Effect.h"
#include "Material.h"
#include "Mesh.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Texture.h"
#include "app/Input.h"
#include "app/WindowApplication.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <imgui.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

// Members are built in declaration order: the registry needs the backend's device, and the
// renderer needs the backend's queue and the registry. The destructor tears down the parts that
// depend on each other before the members are destroyed in reverse order.
class DebugUITest : public ::testing::Test
{
  protected:
    // Gives the overlay effect three descriptor set layouts: sets 0 and 1 are empty and set 2 has
    // one combined image sampler for the fragment stage. It also plugs the test's keyboard and
    // mouse into the window's input context, so the tests can push events straight into those
    // objects.
    DebugUITest()
    {
        // The package's overlay effect: the font or texture at set 2, binding 0.
        effect = registry.createEffect("imguiUIShader");
        // It has one element so that it gives a valid pointer for the empty sets, whose binding
        // count is 0.
        const gfx::DescriptorBinding empty[1] = {};
        const gfx::DescriptorBinding image[] = {
            {gfx::DescriptorType::CombinedImageSampler, gfx::ShaderStage::Fragment, 1, 0, 0}};
        const gfx::DescriptorBinding* sets[] = {empty, empty, image};
        const uint64_t counts[] = {0, 0, 1};
        effect->setDescriptorSetLayouts(3, counts, sets);
        window.getInputContext()->keyboard = &keyboard;
        window.getInputContext()->mouse = &mouse;
    }
    // The overlay goes first, while the renderer it was built on still exists. The effect
    // reference is dropped before collectDestroyed runs.
    ~DebugUITest() override
    {
        ui.reset();
        renderer.shutdown();
        effect.reset();
        registry.collectDestroyed();
    }

    // Replaces any earlier overlay. The third size, 1600 x 900, is the size the scale test
    // compares against. Clearing IniFilename stops Dear ImGui from reading or writing its settings
    // file.
    DebugUI& makeUI(PixelSize render = {800, 450}, PixelSize windowSize = {800, 450})
    {
        ui = std::make_unique<DebugUI>(&renderer, render, windowSize, PixelSize{1600, 900}, 65536, 131072);
        ui->getIO().IniFilename = nullptr;
        return *ui;
    }

    // A key event dispatched as the frame start does.
    void key(uint32_t action, uint32_t code, bool ctrl = false)
    {
        // The third field carries the Ctrl flag as 0 or 1. update() then dispatches the queued
        // event to the listeners.
        keyboard.onKey(KeyEvent{action, code, static_cast<uint8_t>(ctrl ? 1 : 0), 0, 0});
        keyboard.update();
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    ts::ResourceRef<ts::Effect> effect;
    Renderer renderer{backend.queue(), &registry};
    KeyboardInput keyboard;
    MouseInput mouse;
    WindowApplication window{800, 450, false};
    std::unique_ptr<DebugUI> ui;
};

// A panel of n text lines.
DebugPanel* textPanel(const char* title, int lines)
{
    auto* panel = new DebugPanel(title, 20.0f, 20.0f);
    for (int i = 0; i < lines; ++i)
        panel->addWidget(new DebugText("line " + std::to_string(i)));
    return panel;
}

// The expected scales fit the smaller of the window's two ratios to 1600 x 900, raised to at least
// 1. For 3840 x 1080 that is min(2.4, 1.2) = 1.2. For 800 x 450 it is min(0.5, 0.5), raised to 1.
// The last case has a 3200 x 1800 render but a 1600 x 900 window, so its scale is 1: the render
// size does not set it.
TEST_F(DebugUITest, LargeScreensScaleTheOverlayByTheSmallerAxisNeverBelowOne)
{
    struct Case
    {
        PixelSize render;
        PixelSize windowSize;
        float scale;
    };
    for (const Case& c : {Case{{1600, 900}, {1600, 900}, 1.0f}, Case{{800, 450}, {1280, 720}, 1.0f},
                          Case{{3200, 1800}, {3200, 1800}, 2.0f}, Case{{3840, 1080}, {3840, 1080}, 1.2f},
                          Case{{3200, 1800}, {1600, 900}, 1.0f}})
    {
        SCOPED_TRACE(std::to_string(c.render.width) + "x" + std::to_string(c.render.height));
        EXPECT_FLOAT_EQ(overlayScale(c.render, c.windowSize, {1600, 900}), c.scale);
        DebugUI& overlay = makeUI(c.render, c.windowSize);
        EXPECT_FLOAT_EQ(overlay.getIO().FontGlobalScale, c.scale);
        ImGui::SetCurrentContext(overlay.getContext());
        // The default padding of 8 is scaled and floored. At 1.2 that gives 9.6, floored to 9.
        EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, std::floor(8.0f * c.scale)); // ImGui floors sizes
        EXPECT_EQ(overlay.getIO().DisplaySize.x, static_cast<float>(c.windowSize.width));
        // The framebuffer scale is render width over window width. In the last case that is 3200 /
        // 1600 = 2, while the font scale stays 1.
        EXPECT_FLOAT_EQ(overlay.getIO().DisplayFramebufferScale.x,
                        static_cast<float>(c.render.width) / static_cast<float>(c.windowSize.width));
        // Resetting first destroys this overlay before the next one is built. Assigning a new
        // overlay would construct the new one while the old one still exists.
        ui.reset();
    }
}

TEST_F(DebugUITest, FontAtlasIsTheDefaultFontTexture)
{
    DebugUI& overlay = makeUI();
    ts::Texture* font = overlay.getFontTexture();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(registry.findTexture("DefaultFont").get(), font);
    const gfx::Image* image = font->getImage()->getImage();
    // The image keeps a single level of four bytes per pixel.
    EXPECT_EQ(image->format, 19u);
    ASSERT_EQ(image->levels.size(), 1u);
    EXPECT_EQ(image->levels[0].size(), uint64_t{image->width} * image->height * 4);
}

TEST_F(DebugUITest, ShownOverlayFillsTheUISetWithWidenedIndicesAndHiddenEmptiesIt)
{
    DebugUI& overlay = makeUI();
    overlay.addPanel(textPanel("First", 3));
    overlay.addPanel(textPanel("Second", 2));
    overlay.init(&window);
    // A new window is measured in its first frame and drawn from its second.
    for (int frame = 0; frame < 2; ++frame)
    {
        overlay.update(1.0f / 60.0f);
        overlay.render();
    }

    // Reads the draw data of the current ImGui context, which after render() is expected to be the
    // overlay's.
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_GT(data->CmdListsCount, 0);
    std::vector<uint32_t> expectedIndices;
    uint64_t commands = 0;
    for (int l = 0; l < data->CmdListsCount; ++l)
    {
        // ImDrawIdx may be 16 bits wide; each index is widened to uint32_t to match what the
        // overlay copies.
        for (ImDrawIdx index : data->CmdLists[l]->IdxBuffer)
            expectedIndices.push_back(index);
        for (const ImDrawCmd& command : data->CmdLists[l]->CmdBuffer)
            commands += command.ElemCount > 0 ? 1 : 0;
    }
    EXPECT_EQ(overlay.getIndexData(), expectedIndices);
    const gfx::Buffer* indices = overlay.getIndexBuffer()->getBuffer();
    ASSERT_GE(indices->bytes.size(), expectedIndices.size() * 4);
    // The buffer may be larger than the data; only the first four bytes per index are compared.
    EXPECT_EQ(std::memcmp(indices->bytes.data(), expectedIndices.data(), expectedIndices.size() * 4), 0);
    // 20 bytes per vertex: ImDrawVert's position (8 bytes), UV (8 bytes) and packed colour (4
    // bytes).
    EXPECT_EQ(overlay.getVertexData().size(), static_cast<size_t>(data->TotalVtxCount) * 20);

    DebugUIDrawPool& pool = overlay.getDrawPool();
    ASSERT_EQ(pool.getItemCount(), commands);
    EXPECT_EQ(overlay.getScissorRecords().size(), commands);
    const uint64_t uiSet = ts::ResourceRegistry::getRenderSetId("UI");
    for (uint64_t i = 0; i < pool.getItemCount(); ++i)
    {
        const DebugUIDrawItem& item = pool.getItem(i);
        EXPECT_EQ(item.material->renderSetId, uiSet);
        EXPECT_EQ(item.mesh->getVertexStride(), 20u);
        // Each draw's scissor is its own rectangle, inside the 800 x 450 render.
        const auto* state = static_cast<const gfx::DynamicState*>(item.material->getParameters());
        ASSERT_EQ(state->scissorCount, 1u);
        EXPECT_EQ(state->scissors, overlay.getScissorRecords()[i].get());
        // Checks the right edge of the scissor against the 800 pixel render width.
        EXPECT_LE(state->scissors->x + static_cast<int32_t>(state->scissors->width), 800);
    }
    // The items reach their dynamic render object.
    EXPECT_EQ(pool.getBlocks()[0]->getActiveCount(), commands);

    // Hiding takes effect at the next update and render. The pool keeps one block, now with no
    // active items, and the scissor records are cleared.
    overlay.setEnabled(false);
    overlay.update(1.0f / 60.0f);
    overlay.render();
    EXPECT_EQ(pool.getItemCount(), 0u);
    EXPECT_EQ(pool.getBlockCount(), 1u);
    EXPECT_EQ(pool.getBlocks()[0]->getActiveCount(), 0u);
    EXPECT_TRUE(overlay.getScissorRecords().empty());
}

TEST_F(DebugUITest, DrawPoolGrowsAndShrinksInBlocksOfAHundred)
{
    DebugUI& overlay = makeUI();
    overlay.init(&window);
    DebugUIDrawPool& pool = overlay.getDrawPool();
    EXPECT_EQ(pool.getBlockCount(), 1u);
    // 250 items at 100 per block fill blocks of 100, 100 and 50, hence 3 blocks with 50 active in
    // the last. trim(250) removes nothing; trim(50) drops blocks 1 and 2. Items 50 to 100 are 51
    // more: block 0 fills to 100, and item 100 opens a second block.
    for (uint64_t i = 0; i < 250; ++i)
        pool.getMaterial(i);
    EXPECT_EQ(pool.getItemCount(), 250u);
    EXPECT_EQ(pool.getBlockCount(), 3u);
    EXPECT_EQ(pool.getBlocks()[2]->getActiveCount(), 50u);
    pool.trim(250);
    EXPECT_EQ(pool.getBlockCount(), 3u);
    pool.trim(50);
    EXPECT_EQ(pool.getBlockCount(), 1u);
    EXPECT_EQ(pool.getBlocks()[0]->getActiveCount(), 50u);
    // Growing again reuses block 0's room before a new block.
    for (uint64_t i = 50; i < 101; ++i)
        pool.getMesh(i);
    EXPECT_EQ(pool.getBlockCount(), 2u);
}

TEST_F(DebugUITest, KeysTheOverlayUsesDoNotReachTheEngine)
{
    DebugUI& overlay = makeUI();
    overlay.init(&window);
    // The engine's own Escape listener, counting how many releases reach it.
    int escapes = 0;
    InputListener engineEscape;
    engineEscape.action = Release;
    engineEscape.code = KEY_ESCAPE;
    engineEscape.userData = &escapes;
    engineEscape.keyCallback = [](void* count)
    {
        ++*static_cast<int*>(count);
        return false;
    };
    keyboard.addKeyListener(engineEscape);
    ImGuiIO& io = overlay.getIO();

    // The flag is set by hand rather than by a frame, so only the overlay's handling of this flag
    // decides whether the engine's listener runs.
    io.WantCaptureKeyboard = true; // an overlay window has the keyboard focus
    key(Release, KEY_ESCAPE);
    EXPECT_EQ(escapes, 0);
    io.WantCaptureKeyboard = false;
    key(Release, KEY_ESCAPE);
    EXPECT_EQ(escapes, 1);

    // Ctrl+C: C pressed with Ctrl held sets its entry and Ctrl; releasing C clears both.
    key(Press, KEY_CONTROL);
    EXPECT_TRUE(io.KeyCtrl);
    // KEY_A + 2 is C.
    key(Press, KEY_A + 2, true);
    EXPECT_TRUE(io.KeysDown[KEY_A + 2]);
    key(Release, KEY_A + 2, true);
    EXPECT_FALSE(io.KeysDown[KEY_A + 2]);
    EXPECT_FALSE(io.KeyCtrl);
    key(Press, KEY_DOWN);
    EXPECT_TRUE(io.KeysDown[KEY_DOWN]);
    key(Release, KEY_DOWN);
    EXPECT_FALSE(io.KeysDown[KEY_DOWN]);
    // Mapped entries hold the engine's key codes; a key the overlay does not map stays at -1.
    EXPECT_EQ(io.KeyMap[ImGuiKey_Escape], static_cast<int>(KEY_ESCAPE));
    EXPECT_EQ(io.KeyMap[ImGuiKey_PageUp], -1);

    // The typed character reaches Dear ImGui's input queue only after update() dispatches it.
    keyboard.onChar('x');
    keyboard.update();
    EXPECT_EQ(io.InputQueueCharacters.Size, 1);
}

TEST_F(DebugUITest, ClicksOnAnOverlayWindowAreTakenAndElsewherePassOn)
{
    DebugUI& overlay = makeUI();
    overlay.addPanel(textPanel("Clickable", 4));
    overlay.init(&window);
    int engineClicks = 0;
    InputListener engineClick;
    engineClick.action = Press;
    engineClick.code = Left;
    engineClick.userData = &engineClicks;
    engineClick.mouseCallback = [](void* count, float, float, float, float)
    {
        ++*static_cast<int*>(count);
        return false;
    };
    mouse.addButtonListener(engineClick);

    // Moves the cursor, then runs one overlay frame, so that hover state follows the new position.
    const auto frameAt = [&](float x, float y)
    {
        mouse.onCursorPos(x, y);
        overlay.update(1.0f / 60.0f);
        overlay.render();
    };
    // Over the panel, which opens at (20, 20); a window is hoverable once it has been drawn.
    for (int frame = 0; frame < 3; ++frame)
        frameAt(30.0f, 30.0f);
    // With the cursor over the drawn panel, the press is taken by the overlay and the engine's
    // counter stays at 0.
    mouse.onButton(Left, Press);
    EXPECT_EQ(engineClicks, 0);
    EXPECT_TRUE(overlay.getIO().MouseDown[0]);
    mouse.onButton(Left, Release);
    EXPECT_FALSE(overlay.getIO().MouseDown[0]);

    // The overlay is given frames at the empty point before the press, so it no longer holds the
    // earlier hover.
    frameAt(700.0f, 400.0f); // empty screen
    frameAt(700.0f, 400.0f);
    mouse.onButton(Left, Press);
    EXPECT_EQ(engineClicks, 1);
    mouse.onButton(Left, Release);
    // The wheel arrives as a button press and adds one step to MouseWheel.
    mouse.onButton(WheelUp, Press);
    EXPECT_EQ(overlay.getIO().MouseWheel, 1.0f);
}

TEST_F(DebugUITest, DestroyedOverlayRemovesItsListeners)
{
    // The test has no expectations: it passes if dispatching after the overlay is destroyed does
    // not touch the freed object.
    makeUI().init(&window);
    ui.reset();
    // Dispatch after the overlay is gone must not reach it.
    key(Press, KEY_DOWN);
    mouse.onButton(Left, Press);
    keyboard.onChar('x');
    keyboard.update();
}

} // namespace

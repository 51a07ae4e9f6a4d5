#include "vulkan/VulkanPresenter.h"

#include "RenderGraphScene.h"
#include "app/ConfigVariableStore.h"

#include <gtest/gtest.h>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace
{

using Tile = VulkanPresenter::TileRect;

TEST(PresenterMosaic, TilesFillTheGridRowByRow)
{
    struct Case
    {
        uint32_t tileCount, screenWidth, screenHeight, tile;
        uint32_t grid;
        Tile expected;
    };
    const Case cases[] = {
        {64, 1920, 1080, 0, 8, {0, 0, 240, 135}},     {64, 1920, 1080, 7, 8, {1680, 0, 240, 135}},
        {64, 1920, 1080, 8, 8, {0, 135, 240, 135}},   {64, 1920, 1080, 63, 8, {1680, 945, 240, 135}},
        {10, 1920, 1080, 9, 4, {480, 540, 480, 270}}, {10, 1000, 999, 3, 4, {750, 0, 250, 249}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tileCount << " tiles, tile " << c.tile);
        const uint32_t grid = VulkanPresenter::gridSizeFor(c.tileCount);
        EXPECT_EQ(grid, c.grid);
        const Tile tile = VulkanPresenter::tileRect(c.tile, grid, c.screenWidth, c.screenHeight);
        EXPECT_EQ(tile.x, c.expected.x);
        EXPECT_EQ(tile.y, c.expected.y);
        EXPECT_EQ(tile.width, c.expected.width);
        EXPECT_EQ(tile.height, c.expected.height);
    }
}

using VulkanPresenterTest = vktest::ValidatedTest;

// Other test programs open windows on the same display at the same time: the server keeps this
// window's contents where they are covered, so that they can still be read back.
void keepContentsWhenCovered(GLFWwindow* window)
{
    Display* display = glfwGetX11Display();
    XSetWindowAttributes attributes{};
    attributes.backing_store = Always;
    XChangeWindowAttributes(display, glfwGetX11Window(window), CWBackingStore, &attributes);
    XSync(display, False);
}

// The window's pixel as 0xRRGGBB, read from the X server.
class WindowPixels
{
  public:
    explicit WindowPixels(GLFWwindow* window, uint32_t width, uint32_t height)
    {
        Display* display = glfwGetX11Display();
        XSync(display, False);
        image = XGetImage(display, glfwGetX11Window(window), 0, 0, width, height, AllPlanes, ZPixmap);
    }
    ~WindowPixels()
    {
        if (image)
            XDestroyImage(image);
    }
    unsigned long at(int x, int y) const { return XGetPixel(image, x, y) & 0xFFFFFF; }
    XImage* image = nullptr;
};

constexpr unsigned long blue = 0x0000FF;
constexpr unsigned long red = 0xFF0000;
constexpr unsigned long green = 0x00FF00;

TEST_F(VulkanPresenterTest, MosaicOfSixtyFourFramesWithTheBarReachesTheWindow)
{
    constexpr uint32_t width = 640;
    constexpr uint32_t height = 480;
    ConfigVariableStore::instance().add<bool>("ProgressBar", true);
    ConfigVariableStore::instance().add<Int2>("Resolution", Int2{int32_t(width), int32_t(height)});
    vktest::TestDevice device;
    ASSERT_TRUE(device.open(width, height));
    keepContentsWhenCovered(device.window.window);
    {
        VulkanPresenter presenter;
        vktest::TwoPassScene scene(device, 0, presenter.getRenderTarget());
        ASSERT_TRUE(scene.compiled);
        presenter.configure(true, 64);
        EXPECT_TRUE(presenter.isBlit());
        EXPECT_EQ(presenter.getGridSize(), 8u);
        for (int frame = 0; frame < 64; ++frame)
            device.frame();
        gfx::waitIdle(device.graphics->queue);
        EXPECT_EQ(presenter.getTileIndex(), 0u);
        EXPECT_EQ(presenter.getProgressBar().count, 1u);

        // The rendered image is blue on its left half and red on its right; every tile shows it.
        const WindowPixels pixels(device.window.window, width, height);
        ASSERT_NE(pixels.image, nullptr);
        const Tile last = VulkanPresenter::tileRect(63, 8, width, height);
        EXPECT_EQ(last.x, 560u);
        EXPECT_EQ(last.y, 420u);
        EXPECT_EQ(pixels.at(int(last.x + 10), int(last.y + 30)), blue);
        EXPECT_EQ(pixels.at(int(last.x + 70), int(last.y + 30)), red);
        EXPECT_EQ(pixels.at(70, 30), red);
        EXPECT_EQ(pixels.at(int(width / 8 * 3 + 10), int(height / 8 * 5 + 30)), blue);

        // One completed mosaic: a bar of 640 / 64 pixels along the top, 480 x 0.0416 pixels high.
        EXPECT_EQ(ProgressBarBase::barHeight, 19);
        EXPECT_EQ(pixels.at(0, 0), green);
        EXPECT_EQ(pixels.at(9, 18), green);
        EXPECT_EQ(pixels.at(10, 5), blue);
        EXPECT_EQ(pixels.at(5, 19), blue);
    }
}

TEST_F(VulkanPresenterTest, ImageOfTheScreensSizeIsCopiedWholeEveryFrame)
{
    using Scene = vktest::TwoPassScene;
    vktest::TestDevice device;
    ASSERT_TRUE(device.open(Scene::width, Scene::height));
    keepContentsWhenCovered(device.window.window);
    VulkanPresenter presenter;
    // A copy keeps the bytes as they are: the image has the window's format.
    vktest::TwoPassScene scene(device, 1, presenter.getRenderTarget(), gfx::PixelFormat::Presented);
    presenter.configure(false, 64);
    EXPECT_FALSE(presenter.isBlit());
    for (int frame = 0; frame < 5; ++frame)
        device.frame();
    gfx::waitIdle(device.graphics->queue);
    const WindowPixels pixels(device.window.window, Scene::width, Scene::height);
    ASSERT_NE(pixels.image, nullptr);
    EXPECT_EQ(pixels.at(2, 2), blue);
    EXPECT_EQ(pixels.at(Scene::width - 3, Scene::height - 3), red);
}

// One pass that clears an image to an 8-bit colour and feeds the presenter's target with it.
class ClearedImage
{
  public:
    ClearedImage(vktest::TestDevice& device, gfx::ExternalTarget* target, uint32_t format, uint32_t width,
                 uint32_t height, unsigned long rgb)
        : queue(device.graphics->queue)
    {
        graph = gfx::createRenderGraph(queue, 0);
        gfx::setRenderGraph(queue, graph);
        gfx::Stage* stage = gfx::createStage(graph);
        gfx::GraphicsPass* pass = gfx::createGraphicsPass(
            stage, gfx::GraphicsPassDesc{1, {format}, width, height}, 0, nullptr, 0, nullptr);
        auto channel = [rgb](int shift) { return float((rgb >> shift) & 0xFF) / 255.0f; };
        gfx::setInputAttachment(pass, 0,
                                gfx::createConstantColor(graph, channel(16), channel(8), channel(0), 1));
        gfx::addNode(graph, target);
        gfx::setInputAttachment(target, 0, gfx::getOutputAttachment(pass, 0));
        compiled = gfx::compileRenderGraph(graph);
    }
    ~ClearedImage()
    {
        gfx::waitIdle(queue);
        gfx::setRenderGraph(queue, nullptr);
        gfx::destroyRenderGraph(queue, graph);
    }

    gfx::Queue* queue;
    gfx::RenderGraph* graph = nullptr;
    bool compiled = false;
};

// The window shows the image's colour whichever way it reaches it: the sRGB encoding of the linear
// colour the image was cleared to, a dark blue-grey whose red and blue differ (26, 31, 41 -> 90, 98,
// 112). An image of the window's own sRGB format (the pipelines' final format) is copied byte for
// byte; the runners' R8G8B8A8 image differs in channel order from lavapipe's BGRA swapchain and is
// blitted, which encodes it on the way; smaller images and mosaics are blitted too.
TEST_F(VulkanPresenterTest, WindowShowsTheImagesColourInEveryPath)
{
    constexpr uint32_t width = 64;
    constexpr uint32_t height = 48;
    constexpr unsigned long background = 0x1A1F29; // (26, 31, 41)
    const int shown[3] = {90, 98, 112};            // its sRGB encoding
    ConfigVariableStore::instance().add<bool>("ProgressBar", false);
    const struct
    {
        const char* name;
        uint32_t format;
        uint32_t imageWidth, imageHeight;
        bool tiled;
        bool expectBlit;
    } cases[] = {
        {"RGBA image of the window's size, copied", gfx::PixelFormat::R8G8B8A8Unorm, width, height, false,
         false},
        {"image of the window's format, copied", gfx::PixelFormat::Presented, width, height, false, false},
        {"smaller RGBA image, stretched", gfx::PixelFormat::R8G8B8A8Unorm, width / 2, height / 2, false,
         true},
        {"smaller image of the window's format, stretched", gfx::PixelFormat::Presented, width / 2, height / 2,
         false, true},
        {"RGBA image as a mosaic of four tiles", gfx::PixelFormat::R8G8B8A8Unorm, width, height, true, true},
        {"image of the window's format as a mosaic", gfx::PixelFormat::Presented, width, height, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vktest::TestDevice device;
        ASSERT_TRUE(device.open(width, height));
        keepContentsWhenCovered(device.window.window);
        VulkanPresenter presenter;
        ClearedImage image(device, presenter.getRenderTarget(), c.format, c.imageWidth, c.imageHeight,
                           background);
        ASSERT_TRUE(image.compiled);
        presenter.configure(c.tiled, 4);
        EXPECT_EQ(presenter.isBlit(), c.expectBlit);
        // An image of the window's own format needs no reordering.
        EXPECT_TRUE(presenter.isPlainCopy() || c.format != gfx::PixelFormat::Presented);
        for (int frame = 0; frame < 8; ++frame)
            device.frame();
        gfx::waitIdle(device.graphics->queue);
        const WindowPixels pixels(device.window.window, width, height);
        ASSERT_NE(pixels.image, nullptr);
        for (int y : {0, int(height / 2) - 1, int(height / 2), int(height) - 1})
            for (int x : {0, int(width / 2) - 1, int(width / 2), int(width) - 1})
            {
                const unsigned long pixel = pixels.at(x, y);
                const int channels[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(channels[channel], shown[channel], 1)
                        << "channel " << channel << " at " << x << ", " << y << ": 0x" << std::hex << pixel;
            }
    }
}

TEST_F(VulkanPresenterTest, TargetThatNothingFeedsStillPresentsValidImages)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    VulkanPresenter presenter;
    gfx::Queue* queue = device.graphics->queue;
    gfx::RenderGraph* graph = gfx::createRenderGraph(queue, 0);
    gfx::setRenderGraph(queue, graph);
    gfx::addNode(graph, presenter.getRenderTarget());
    ASSERT_TRUE(gfx::compileRenderGraph(graph));
    for (bool tiled : {false, true})
    {
        presenter.configure(tiled, 4);
        for (int frame = 0; frame < 6; ++frame)
            device.frame();
    }
    gfx::waitIdle(queue);
    gfx::setRenderGraph(queue, nullptr);
    gfx::destroyRenderGraph(queue, graph);
}

} // namespace

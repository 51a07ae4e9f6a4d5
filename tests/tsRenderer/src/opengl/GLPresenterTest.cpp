// The OpenGL presenter on llvmpipe: the rendered image reaches the window upright, whole or as one
// tile of a mosaic that is shown when complete, with the progress bar along the top.

#include "GLTestContext.h"
#include "SharedScreenSize.h"
#include "app/ConfigVariableStore.h"
#include "gfx/Gfx.h"
#include "opengl/GLPresenter.h"
#include "opengl/GLQueue.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

using gltest::GLContextTest;

TEST(GLPresenterLayout, MosaicTilesCountFromTheBottomLeftCorner)
{
    EXPECT_EQ(GLPresenter::gridSizeFor(64), 8u);
    EXPECT_EQ(GLPresenter::gridSizeFor(10), 4u);
    const GLPresenter::TileRect tile = GLPresenter::tileRect(9, 8, 1280, 720);
    EXPECT_EQ(tile.x, 160);
    EXPECT_EQ(tile.y, 90);
    EXPECT_EQ(tile.width, 160u);
    EXPECT_EQ(tile.height, 90u);
}

TEST(GLPresenterLayout, FortySixMosaicsFillTheBar)
{
    GLProgressBar bar;
    for (int i = 0; i < 23; ++i)
        bar.advance();
    EXPECT_FLOAT_EQ(bar.progress, 0.5f);
    for (int i = 23; i < 50; ++i)
        bar.advance();
    EXPECT_GT(bar.progress, 1.0f); // drawn past the window's width, as the count goes on
}

// A graph whose one pass renders nothing into a 64 x 64 image that the test paints itself: the top
// half (the first rows in memory) red, the bottom half blue.
struct PresentedFrame
{
    PresentedFrame(gltest::GLTestContext& context, GLPresenter& presenter) : queue(context.graphics->queue)
    {
        graph = gfx::createRenderGraph(queue, 0);
        gfx::setRenderGraph(queue, graph);
        gfx::Stage* stage = gfx::createStage(graph);
        const gfx::GraphicsPassDesc desc{1, {gfx::PixelFormat::R8G8B8A8Unorm}, 64, 64};
        gfx::GraphicsPass* pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
        gfx::addNode(graph, presenter.getRenderTarget());
        gfx::setInputAttachment(presenter.getRenderTarget(), 0, gfx::getOutputAttachment(pass, 0));
        compiled = gfx::compileRenderGraph(graph);
        const gfx::Image& image = *gfx::getAttachmentImage(pass, 0).view->image;
        GLuint framebuffer = 0;
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (image.isRenderbuffer)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, image.name);
        else
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image.name, 0);
        gl.Enable(GL_SCISSOR_TEST);
        const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
        gl.Scissor(0, 0, 64, 32);
        gl.ClearBufferfv(GL_COLOR, 0, red);
        gl.Scissor(0, 32, 64, 32);
        gl.ClearBufferfv(GL_COLOR, 0, blue);
        gl.Disable(GL_SCISSOR_TEST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
    }
    ~PresentedFrame()
    {
        gfx::waitIdle(queue);
        gfx::setRenderGraph(queue, nullptr);
        gfx::destroyRenderGraph(queue, graph);
    }

    gfx::Queue* queue;
    gfx::RenderGraph* graph = nullptr;
    bool compiled = false;
};

class GLPresenterTest : public GLContextTest
{
  protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        ts::screenSize = std::make_unique<ts::ScreenSize>(ts::ScreenSize{64, 64});
        ConfigVariableStore::instance().clear();
    }
    void TearDown() override
    {
        ts::screenSize.reset();
        ConfigVariableStore::instance().clear();
        GLContextTest::TearDown();
    }

    // The window's back buffer as the present callable sees it, bottom row first (GL's order).
    void readWindow()
    {
        ++presents;
        window.assign(64 * 64 * 4, 0);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.ReadBuffer(GL_BACK);
        gl.ReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    }
    std::vector<uint8_t> at(int x, int yFromBottom) const
    {
        const size_t i = (size_t(yFromBottom) * 64 + size_t(x)) * 4;
        return {window[i], window[i + 1], window[i + 2]};
    }

    int presents = 0;
    std::vector<uint8_t> window;
};

const std::vector<uint8_t> kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

TEST_F(GLPresenterTest, TheImageReachesTheWindowUprightEveryFrame)
{
    GLPresenter presenter(&device(), [this] { readWindow(); });
    PresentedFrame frame(context, presenter);
    ASSERT_TRUE(frame.compiled);
    for (int i = 0; i < 2; ++i)
        context.graphics->endFrame();
    EXPECT_EQ(presents, 2);
    EXPECT_EQ(at(10, 60), kRed);  // the picture's top
    EXPECT_EQ(at(10, 3), kBlue);  // and its bottom
}

TEST_F(GLPresenterTest, AMosaicIsShownWhenCompleteWithTheBarAlongTheTop)
{
    ConfigVariableStore::instance().add<bool>("ProgressBar", true);
    ConfigVariableStore::instance().add<Int2>("Resolution", Int2{64, 64});
    GLPresenter presenter(&device(), [this] { readWindow(); });
    presenter.configure(true, 4);
    PresentedFrame frame(context, presenter);
    ASSERT_TRUE(frame.compiled);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 3; ++i)
        context.graphics->endFrame();
    EXPECT_EQ(presents, 0); // the middle of a mosaic is not shown
    context.graphics->endFrame();
    ASSERT_EQ(presents, 1);
    EXPECT_EQ(presenter.getTileIndex(), 0u);
    // Four 32 x 32 tiles, each the image halved: red over blue.
    for (int tileX : {0, 32})
        for (int tileY : {0, 32})
        {
            EXPECT_EQ(at(tileX + 5, tileY + 5), kBlue) << tileX << ", " << tileY;
            EXPECT_EQ(at(tileX + 5, tileY + 20), kRed) << tileX << ", " << tileY;
        }
    // One mosaic of 46: the bar's 64 / 46 pixels, 64 x 0.0416 rows high, along the top edge.
    EXPECT_EQ(ProgressBarBase::barHeight, 2);
    EXPECT_EQ(at(0, 63), kGreen);
    EXPECT_EQ(at(0, 62), kGreen);
    EXPECT_EQ(at(0, 61), kRed);
    EXPECT_EQ(at(2, 63), kRed);
}

} // namespace

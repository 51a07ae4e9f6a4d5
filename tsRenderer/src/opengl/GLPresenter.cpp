/*
 * Copies the rendered colour image onto the default framebuffer and shows it, either whole or one
 * tile of a square mosaic per step, with an optional progress bar. The constructor registers three
 * hooks on the target: creation calls prepare, presentation calls presentStep and destruction
 * calls release. prepare wraps the source image in a framebuffer that blit reads from and scales
 * into the window. In tiled mode each step fills the next tile, and present() runs only after the
 * last tile.
 */
#include "opengl/GLPresenter.h"

#include "SharedScreenSize.h"
#include "app/ConfigVariableStore.h"
#include "opengl/GLDevice.h"
#include "opengl/GLFunctions.h"

#include <cmath>

// ---- Progress bar -----------------------------------------------------------------------------------

void GLProgressBar::init()
{
    ProgressBarBase::init();
    const TypedConfigVariable<Int2>* resolution = ConfigVariableStore::instance().getInt2("Resolution");
    // The bar covers the bottom barHeight rows of the configured resolution, since y = 0 is the
    // bottom row in GL window coordinates. Without a Resolution variable it starts at row 0.
    barY = resolution ? resolution->value.y - barHeight : 0;
    colour[1] = 255 / 255.0f;
}

void GLProgressBar::advance()
{
    ++count;
    // The fraction of mosaics filled, e.g. 3 of 12 gives 0.25; draw scales the bar's width by it.
    progress = float(count) / mosaicsToFill;
}

void GLProgressBar::draw() const
{
    // The frame's last pipeline may have left the scissor test off or colour channels masked: the clear
    // would then cover the whole window or nothing.
    gl.Enable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The scissor limits the clear below to the bar's rectangle.
    gl.Scissor(0, barY, GLsizei(progress * width), barHeight);
    gl.ClearColor(colour[0], colour[1], colour[2], colour[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);
}

// ---- Presenter --------------------------------------------------------------------------------------

namespace
{
void* prepareHook(void*, void* presenter)
{
    // The first argument is ignored; the second is the presenter registered in the constructor.
    static_cast<GLPresenter*>(presenter)->prepare();
    return nullptr;
}

void* presentHook(void*, void* presenter)
{
    static_cast<GLPresenter*>(presenter)->presentStep();
    return nullptr;
}

void* releaseHook(void*, void* presenter)
{
    static_cast<GLPresenter*>(presenter)->release();
    return nullptr;
}

uint32_t screenWidth()
{
    // Zero without a shared screen size, which gives blit an empty rectangle.
    return ts::screenSize ? ts::screenSize->width : 0;
}

uint32_t screenHeight()
{
    return ts::screenSize ? ts::screenSize->height : 0;
}
} // namespace

GLPresenter::GLPresenter(GLDevice* device, std::function<void()> present)
    : device(device), present(std::move(present))
{
    // One input slot, marked as a transfer source because blit reads from it.
    target.setSlotCount(1);
    target.addSlotUsage(0, gfx::ImageUsage::TransferSrc);
    target.create = {&prepareHook, this};
    target.present = {&presentHook, this};
    target.destroy = {&releaseHook, this};
}

GLPresenter::~GLPresenter()
{
    release();
}

void GLPresenter::configure(bool isTiled, uint32_t count)
{
    tiled = isTiled;
    tileCount = count;
    tileIndex = 0;
    // Resets to the first tile; the grid side is the smallest square holding count tiles.
    grid = gridSizeFor(count);
}

uint32_t GLPresenter::gridSizeFor(uint32_t count)
{
    // E.g. 5 tiles need a 3 by 3 grid, leaving four cells unused; count 0 gives 0, which tileRect
    // treats as the whole screen.
    return uint32_t(std::ceil(std::sqrt(double(count))));
}

GLPresenter::TileRect GLPresenter::tileRect(uint32_t index, uint32_t gridSize, uint32_t width, uint32_t height)
{
    if (gridSize == 0)
        return {0, 0, width, height};
    // Integer division, so 1000 px over a grid of 3 gives 333 px tiles and one column of pixels is
    // never covered. Tile rows count up from y = 0, the bottom of the window.
    const uint32_t tileWidth = width / gridSize;
    const uint32_t tileHeight = height / gridSize;
    return {int32_t(tileWidth * (index % gridSize)), int32_t(tileHeight * (index / gridSize)), tileWidth,
            tileHeight};
}

void GLPresenter::prepare()
{
    // Frees any earlier framebuffer first, so preparing twice never leaves a stale one.
    release();
    hasSource = target.isSlotConnected(0);
    if (hasSource)
    {
        const gfx::AttachmentImage source = target.getSlotImage(0);
        hasSource = source.view && source.view->image;
        if (hasSource)
        {
            imageWidth = source.width;
            imageHeight = source.height;
            const GLFramebufferAttachment attachment{source.view->image, 0, 0, 0};
            framebuffer = device->createFramebuffer(&attachment, 1);
            // Leaves the default framebuffer bound after creating the read framebuffer.
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }
    progressBarEnabled = ConfigVariableStore::instance().valueOr("ProgressBar", false);
    if (progressBarEnabled)
        progressBar.init();
}

void GLPresenter::release()
{
    if (framebuffer)
        device->deleteFramebuffer(framebuffer);
    framebuffer = 0;
}

void GLPresenter::presentStep()
{
    const uint32_t width = screenWidth(), height = screenHeight();
    // Untiled mode, or tiled mode with no tiles, shows the whole image every step.
    if (!tiled || tileCount == 0)
    {
        blit(0, 0, width, height, false);
        present();
        return;
    }
    const TileRect rect = tileRect(tileIndex, grid, width, height);
    // The bar is drawn, and advanced, once per full mosaic, on its last tile.
    const bool drawBar = tileIndex == tileCount - 1 && progressBarEnabled;
    blit(rect.x, rect.y, rect.width, rect.height, drawBar);
    tileIndex = (tileIndex + 1) % tileCount;
    if (tileIndex == 0)
        present(); // frames in the middle of a mosaic are not shown
}

void GLPresenter::blit(int32_t x, int32_t y, uint32_t w, uint32_t h, bool drawBar)
{
    // Without a connected image or a framebuffer nothing is copied, though presentStep still calls
    // present().
    if (!hasSource || !framebuffer)
        return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Not clipped by a scissor left from the frame, and the bytes as they are (no sRGB conversion).
    gl.Scissor(0, 0, GLsizei(screenWidth()), GLsizei(screenHeight()));
    gl.Disable(GL_FRAMEBUFFER_SRGB);
    // An exact-size copy is unfiltered; any scaling filters linearly.
    const GLenum filter = w == imageWidth && h == imageHeight ? GL_NEAREST : GL_LINEAR;
    // The image's first row is the picture's top: it goes to the top of the rectangle.
    gl.BlitFramebuffer(0, 0, GLint(imageWidth), GLint(imageHeight), x, y + GLint(h), x + GLint(w), y,
                       GL_COLOR_BUFFER_BIT, filter);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Drawn after the copy so the bar sits on top of the tile.
    if (drawBar)
    {
        progressBar.advance();
        progressBar.draw();
    }
}

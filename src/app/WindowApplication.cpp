/*
 * Stores the requested size and fullscreen flag and gives each window its own new input context.
 */
#include "app/WindowApplication.h"

WindowApplication::WindowApplication(uint64_t width, uint64_t height, bool fullscreen)
    : fullscreen(fullscreen), width(width), height(height), inputContext(std::make_shared<InputContext>())
{
}

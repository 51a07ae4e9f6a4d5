#pragma once

#include "tools/launcherpictures/Canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace launcherpictures
{

// The fonts the pictures' labels use (the same family as the launcher's texts).
struct PictureFonts
{
    const Font& regular;
    const Font& medium;
    const Font& semibold;
    const Font& bold;
};

// One picture of the launcher: the texture name the screens ask for, its exact size, and how it is drawn.
struct Picture
{
    std::string name;
    int width;
    int height;
    std::function<void(Canvas&, const PictureFonts&)> draw;
};

// Every picture the launcher's screens name.
std::vector<Picture> launcherPictures();

} // namespace launcherpictures

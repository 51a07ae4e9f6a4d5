// launcherpictures <Inter font folder> <output folder>: draws every picture of the launcher's screens
// at the size its place needs, as "<name>.png".

#include "tools/launcherpictures/LauncherPictures.h"

#include <SFML/Graphics/Image.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>

// Exits 2 on a wrong argument count, 1 if anything in the try throws a std::exception or a PNG
// cannot be saved, and 0 once every picture is written.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: launcherpictures <font folder> <output folder>\n");
        return 2;
    }
    try
    {
        const std::string fonts = argv[1];
        const launcherpictures::Font regular(fonts + "/Inter-Regular.otf");
        const launcherpictures::Font medium(fonts + "/Inter-Medium.otf");
        const launcherpictures::Font semibold(fonts + "/Inter-SemiBold.otf");
        const launcherpictures::Font bold(fonts + "/Inter-Bold.otf");
        const launcherpictures::PictureFonts set{regular, medium, semibold, bold};
        // Creates the output folder and any missing parents; a folder that already exists is not
        // an error.
        std::filesystem::create_directories(argv[2]);
        for (const launcherpictures::Picture& picture : launcherpictures::launcherPictures())
        {
            // Each picture gets a fresh canvas of exactly its declared size, because
            // sf::Image::create reads width × height × 4 RGBA bytes from the canvas's pixel data.
            launcherpictures::Canvas canvas(picture.width, picture.height);
            picture.draw(canvas, set);
            sf::Image image;
            image.create(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                         canvas.pixels().data());
            const std::string path = std::string(argv[2]) + "/" + picture.name + ".png";
            // The first failed save stops the run; the pictures saved before it remain on disk.
            if (!image.saveToFile(path))
            {
                std::fprintf(stderr, "launcherpictures: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "launcherpictures: %s\n", error.what());
        return 1;
    }
    return 0;
}

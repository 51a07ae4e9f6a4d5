// Turns an xwd dump of a window into a PNG: scripts/scene-screenshots builds it on the fly to keep
// the README's pictures of the benchmark scene. The PNG is written by SFML (compressed, as the
// launcher's screenshots are) rather than by the tests' stored-block writer, to keep the pictures
// kept in the repository small.
// Usage: xwd-to-png <in.xwd> <out.png>

#include "XwdScreenshot.h"

#include <SFML/Graphics/Image.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: xwd-to-png <in.xwd> <out.png>\n");
        return 2;
    }
    const testsupport::Screenshot shot = testsupport::readXwd(argv[1]);
    if (shot.empty())
    {
        std::fprintf(stderr, "xwd-to-png: %s is not a 32-bit TrueColor xwd dump\n", argv[1]);
        return 1;
    }
    sf::Image image;
    image.create(shot.width, shot.height);
    for (unsigned y = 0; y < shot.height; ++y)
        for (unsigned x = 0; x < shot.width; ++x)
        {
            const testsupport::Rgb p = shot.at(x, y);
            image.setPixel(x, y, sf::Color(sf::Uint8(p.r), sf::Uint8(p.g), sf::Uint8(p.b)));
        }
    if (!image.saveToFile(argv[2]))
    {
        std::fprintf(stderr, "xwd-to-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

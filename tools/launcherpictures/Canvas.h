#pragma once

// A small CPU rasteriser for the launcher's pictures: anti-aliased rectangles with rounded corners,
// circles, rings, thick lines and polygons, gradients and FreeType text, in straight-alpha RGBA.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace launcherpictures
{

struct Colour
{
    float r = 0, g = 0, b = 0, a = 1; // 0..1

    static Colour rgb(int red, int green, int blue, float alpha = 1.f)
    {
        return {static_cast<float>(red) / 255.f, static_cast<float>(green) / 255.f, static_cast<float>(blue) / 255.f,
                alpha};
    }
    Colour withAlpha(float alpha) const { return {r, g, b, alpha}; }
};

struct Point
{
    float x = 0, y = 0;
};

class Font
{
  public:
    explicit Font(const std::string& path); // throws std::runtime_error when it cannot be read
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

class Canvas
{
  public:
    Canvas(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    // Every shape is blended over what is there with its coverage of each pixel.
    void fill(Colour colour);
    void verticalGradient(float x, float y, float width, float height, Colour top, Colour bottom);
    void rectangle(float x, float y, float width, float height, Colour colour, float radius = 0);
    // The outline of a rounded rectangle, thickness pixels wide inside its edge.
    void frame(float x, float y, float width, float height, float thickness, Colour colour, float radius = 0);
    void circle(Point centre, float radius, Colour colour);
    void ring(Point centre, float radius, float thickness, Colour colour);
    // A ring from angle a0 to a1 (degrees, clockwise from the top).
    void arc(Point centre, float radius, float thickness, float a0, float a1, Colour colour);
    void line(Point from, Point to, float thickness, Colour colour);
    void polygon(const std::vector<Point>& corners, Colour colour);

    // Text with its baseline at y; returns the advance width. size in pixels (fractions allowed).
    float text(const Font& font, float size, const std::string& utf8, float x, float y, Colour colour,
               float letterSpacing = 0);
    static float measure(const Font& font, float size, const std::string& utf8, float letterSpacing = 0);
    // Height of capital letters for a size, for centring labels.
    static float capHeight(const Font& font, float size);
    // Text centred in the box (capital letters centred vertically); the size shrinks to fit the width.
    void centredText(const Font& font, float size, const std::string& utf8, float x, float y, float width, float height,
                     Colour colour, float letterSpacing = 0);

    // RGBA8, rows top to bottom.
    std::vector<uint8_t> pixels() const;

  private:
    void blend(int x, int y, Colour colour, float coverage);
    // Blends colour where distance(px, py) < 0, with a one-pixel soft edge; 4x4 samples per pixel
    // near the edge would be slower without looking better for these sizes.
    template <typename Distance>
    void shade(float x0, float y0, float x1, float y1, Colour colour, Distance distance);

    int w, h;
    std::vector<Colour> data;
};

} // namespace launcherpictures

/*
 * Draws the launcher's pictures on the CPU into a straight-alpha float RGBA buffer, and every
 * shape reaches the pixels through blend, which lays one colour over the existing pixel weighted
 * by a coverage. Rectangles, frames, circles, rings, arcs and lines are given as signed-distance
 * functions to shade. shade scans their bounding box and turns each pixel-centre distance into a
 * one-pixel soft edge, while polygons use 16 point samples per pixel instead. Text goes through
 * the FreeType face held by Font, whose character size is set again on each use, so text, measure
 * and capHeight each set it themselves. pixels turns the buffer into 8-bit RGBA at the end.
 */
#include "tools/launcherpictures/Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace launcherpictures
{

struct Font::Impl
{
    // Both handles stay null until created, which lets the destructor release only what was made.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& path) : impl(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&impl->library) != 0 || FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0)
        throw std::runtime_error("cannot read the font " + path);
}

Font::~Font()
{
    // The face goes first because it belongs to the library.
    if (impl->face)
        FT_Done_Face(impl->face);
    if (impl->library)
        FT_Done_FreeType(impl->library);
}

namespace
{

// Code points of a UTF-8 string (the labels are ASCII and a few symbols).
std::vector<uint32_t> codePoints(const std::string& utf8)
{
    std::vector<uint32_t> points;
    for (size_t i = 0; i < utf8.size();)
    {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        // The lead byte gives the count of continuation bytes: below 0x80 none, below 0xe0 one,
        // below 0xf0 two, otherwise three. Its payload bits are masked with 0x3f >> extra (0x1f,
        // 0x0f, 0x07). For 0xc3 0xa9: 0xc3 & 0x1f = 3, then (3 << 6) | 0x29 = 0xe9.
        int extra = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        uint32_t point = extra == 0 ? c : c & (0x3f >> extra);
        // A sequence cut short by the end of the string keeps the bits read so far, and the index
        // then jumps past the end, which ends the outer loop.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3f);
        points.push_back(point);
        i += static_cast<size_t>(extra) + 1;
    }
    return points;
}

void setSize(const Font& font, float size)
{
    // FreeType takes the size in 26.6 fixed point, so 16 px becomes 1024; at 72 dpi one point is
    // one pixel, which makes size a pixel size.
    FT_Set_Char_Size(font.impl->face, 0, static_cast<FT_F26Dot6>(size * 64.f), 72, 72);
}

} // namespace

// Starts as fully transparent black, so a picture is transparent wherever nothing is drawn.
Canvas::Canvas(int width, int height) : w(width), h(height), data(static_cast<size_t>(width * height), Colour{0, 0, 0, 0}) {}

void Canvas::blend(int x, int y, Colour colour, float coverage)
{
    // Pixels off the canvas and zero or negative coverage are ignored, so shapes may overhang the
    // edges.
    if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0)
        return;
    Colour& d = data[static_cast<size_t>(y * w + x)];
    // Coverage above 1 is capped, and the colour's own alpha scales it.
    const float a = colour.a * std::min(coverage, 1.f);
    // This is "over" in straight alpha: the result's alpha is found first and the mixed colour is
    // divided back by it. Red at alpha 0.5 over opaque white gives outA = 0.5 + 1*0.5 = 1, r =
    // (0.5 + 0.5)/1 = 1 and g = (0 + 0.5)/1 = 0.5.
    const float outA = a + d.a * (1 - a);
    // When both source and pixel are transparent there is nothing to divide by, so the pixel is
    // left as it is.
    if (outA <= 0)
        return;
    d.r = (colour.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (colour.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (colour.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

template <typename Distance>
void Canvas::shade(float x0, float y0, float x1, float y1, Colour colour, Distance distance)
{
    // The box is widened by one pixel each way to cover the soft edge that reaches half a pixel
    // past the shape, then clamped to the canvas.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(w, static_cast<int>(std::ceil(x1)) + 1), iy1 = std::min(h, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x)
        {
            const float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Coverage falls linearly from 1 at distance -0.5 to 0 at +0.5 from the pixel centre,
            // so a centre lying exactly on the edge gets 0.5.
            blend(x, y, colour, std::clamp(0.5f - d, 0.f, 1.f));
        }
}

void Canvas::fill(Colour colour)
{
    // Unlike the other drawing calls, fill replaces the pixels, alpha included, instead of
    // blending.
    std::fill(data.begin(), data.end(), colour);
}

void Canvas::verticalGradient(float x, float y, float width, float height, Colour top, Colour bottom)
{
    for (int py = std::max(0, static_cast<int>(y)); py < std::min(h, static_cast<int>(y + height)); ++py)
    {
        // t runs from 0 on row y to 1 on row y + height - 1, so for height 900 at y 0, row 899
        // gets exactly the bottom colour. A height of 1 or less takes the top colour.
        const float t = height <= 1 ? 0 : (static_cast<float>(py) - y) / (height - 1);
        const Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                       top.a + (bottom.a - top.a) * t};
        // Row and column limits are cut to whole pixels, so the gradient has hard edges and is
        // blended at full coverage.
        for (int px = std::max(0, static_cast<int>(x)); px < std::min(w, static_cast<int>(x + width)); ++px)
            blend(px, py, c, 1);
    }
}

namespace
{
// Signed distance to a rounded rectangle (negative inside).
float roundedBox(float px, float py, float x, float y, float width, float height, float radius)
{
    const float cx = x + width / 2, cy = y + height / 2;
    // q is how far the point lies beyond the inner rectangle, shrunk by the radius on each side.
    // Outside it the distance is the length of q's positive parts; inside it is the larger, less
    // negative component; the radius is then taken off.
    const float qx = std::abs(px - cx) - (width / 2 - radius), qy = std::abs(py - cy) - (height / 2 - radius);
    const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}
} // namespace

void Canvas::rectangle(float x, float y, float width, float height, Colour colour, float radius)
{
    shade(x, y, x + width, y + height, colour,
          [=](float px, float py) { return roundedBox(px, py, x, y, width, height, radius); });
}

void Canvas::frame(float x, float y, float width, float height, float thickness, Colour colour, float radius)
{
    shade(x, y, x + width, y + height, colour, [=](float px, float py) {
        const float d = roundedBox(px, py, x, y, width, height, radius);
        // max(d, -d - thickness) is negative only where -thickness < d < 0, a band thickness wide
        // just inside the edge.
        return std::max(d, -d - thickness);
    });
}

void Canvas::circle(Point c, float radius, Colour colour)
{
    shade(c.x - radius, c.y - radius, c.x + radius, c.y + radius, colour,
          [=](float px, float py) { return std::hypot(px - c.x, py - c.y) - radius; });
}

void Canvas::ring(Point c, float radius, float thickness, Colour colour)
{
    // The centre line sits at radius - thickness/2, so the outer edge lands on radius and the ring
    // stays inside the circle.
    shade(c.x - radius, c.y - radius, c.x + radius, c.y + radius, colour,
          [=](float px, float py) { return std::abs(std::hypot(px - c.x, py - c.y) - (radius - thickness / 2)) - thickness / 2; });
}

void Canvas::arc(Point c, float radius, float thickness, float a0, float a1, Colour colour)
{
    const float pi = 3.14159265f;
    shade(c.x - radius, c.y - radius, c.x + radius, c.y + radius, colour, [=](float px, float py) {
        // atan2 of (dx, -dy), with y pointing down, gives 0 at the top, 90 at the right and 180 at
        // the bottom: degrees clockwise, brought into 0..360 below.
        float angle = std::atan2(px - c.x, -(py - c.y)) * 180.f / pi;
        if (angle < 0)
            angle += 360;
        const float ringDistance = std::abs(std::hypot(px - c.x, py - c.y) - (radius - thickness / 2)) - thickness / 2;
        // This test selects anything only when a0 <= a1 within 0..360; inside that range the plain
        // ring distance is used.
        if (angle >= a0 && angle <= a1)
            return ringDistance;
        // Round caps at both ends.
        const float mid = radius - thickness / 2;
        // Outside the range, the distance is to the nearer of two discs of radius thickness/2
        // centred on the ring's centre line at a0 and a1, which rounds both ends.
        float best = 1e9f;
        for (float a : {a0, a1})
        {
            const float r = a * pi / 180.f;
            best = std::min(best, std::hypot(px - (c.x + mid * std::sin(r)), py - (c.y - mid * std::cos(r))) - thickness / 2);
        }
        return best;
    });
}

void Canvas::line(Point a, Point b, float thickness, Colour colour)
{
    // The box grows by the full thickness on every side, more than the half thickness the stroke
    // reaches.
    shade(std::min(a.x, b.x) - thickness, std::min(a.y, b.y) - thickness, std::max(a.x, b.x) + thickness,
          std::max(a.y, b.y) + thickness, colour, [=](float px, float py) {
              const float dx = b.x - a.x, dy = b.y - a.y;
              const float length2 = dx * dx + dy * dy;
              // t projects the pixel onto the segment and is clamped to its ends, which gives the
              // stroke round caps; a zero-length segment draws a disc.
              const float t = length2 == 0 ? 0 : std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.f, 1.f);
              return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy)) - thickness / 2;
          });
}

void Canvas::polygon(const std::vector<Point>& corners, Colour colour)
{
    // 4x4 samples per pixel, even-odd rule.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Point& p : corners)
    {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // The scan covers the corners' bounding box, rounded outward to whole pixels and clamped to
    // the canvas.
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(h, static_cast<int>(std::ceil(y1)) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(w, static_cast<int>(std::ceil(x1)) + 1); ++x)
        {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4;
                    bool in = false;
                    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
                    {
                        const Point& a = corners[i];
                        const Point& b = corners[j];
                        // An edge counts when it straddles the sample's row and crosses that row
                        // to the right of the sample. Horizontal edges never straddle, so b.y -
                        // a.y is never zero in the division.
                        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                            in = !in;
                    }
                    inside += in;
                }
            // Coverage is the share of the 16 samples that fall inside, so a half-covered pixel
            // blends at 8/16.
            blend(x, y, colour, static_cast<float>(inside) / 16.f);
        }
}

float Canvas::text(const Font& font, float size, const std::string& utf8, float x, float y, Colour colour,
                   float letterSpacing)
{
    // The size is set here because the same face is used by measure and capHeight.
    setSize(font, size);
    FT_Face face = font.impl->face;
    float pen = x;
    for (uint32_t point : codePoints(utf8))
    {
        // The pen's fraction moves the outline, so glyphs sit at their exact places.
        FT_Vector shift{static_cast<FT_Pos>((pen - std::floor(pen)) * 64.f), 0};
        // The shift is in 26.6 units, so pen 10.25 gives 16; the whole-pixel part goes into left
        // below.
        FT_Set_Transform(face, nullptr, &shift);
        // A character the face cannot load is skipped and does not move the pen.
        if (FT_Load_Char(face, point, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const int left = static_cast<int>(std::floor(pen)) + glyph->bitmap_left;
        // Rows count down from the baseline, because bitmap_top is the glyph's height above it.
        const int top = static_cast<int>(std::round(y)) - glyph->bitmap_top;
        for (unsigned row = 0; row < glyph->bitmap.rows; ++row)
            for (unsigned column = 0; column < glyph->bitmap.width; ++column)
                blend(left + static_cast<int>(column), top + static_cast<int>(row), colour,
                      glyph->bitmap.buffer[row * static_cast<unsigned>(glyph->bitmap.pitch) + column] / 255.f);
        // advance is also in 26.6, hence the division by 64. letterSpacing is added after every
        // glyph, the last one included, so the returned width carries one trailing spacing.
        pen += static_cast<float>(glyph->advance.x) / 64.f + letterSpacing;
    }
    // The shift is cleared so later loads on the same face, as in measure, come out unshifted.
    FT_Set_Transform(face, nullptr, nullptr);
    return pen - x;
}

float Canvas::measure(const Font& font, float size, const std::string& utf8, float letterSpacing)
{
    setSize(font, size);
    FT_Face face = font.impl->face;
    float width = 0;
    const std::vector<uint32_t> points = codePoints(utf8);
    for (uint32_t point : points)
        if (FT_Load_Char(face, point, FT_LOAD_DEFAULT) == 0)
            width += static_cast<float>(face->glyph->advance.x) / 64.f + letterSpacing;
    // Spacing belongs only between glyphs, so the one added after the last glyph is taken off;
    // empty text measures 0.
    return points.empty() ? 0 : width - letterSpacing;
}

float Canvas::capHeight(const Font& font, float size)
{
    setSize(font, size);
    FT_Face face = font.impl->face;
    // The result is the outline height of "H" in pixels, and a face that cannot load it falls back
    // to 70% of the size.
    if (FT_Load_Char(face, 'H', FT_LOAD_DEFAULT) != 0)
        return size * 0.7f;
    return static_cast<float>(face->glyph->metrics.height) / 64.f;
}

void Canvas::centredText(const Font& font, float size, const std::string& utf8, float x, float y, float width,
                         float height, Colour colour, float letterSpacing)
{
    // The size shrinks half a pixel at a time until the text fits the width less 2 px on each
    // side, stopping at size 6 even if it still does not fit.
    while (size > 6 && measure(font, size, utf8, letterSpacing) > width - 4)
        size -= 0.5f;
    const float textWidth = measure(font, size, utf8, letterSpacing);
    // A baseline at y + (height + cap)/2 leaves equal room above the capitals and below the
    // baseline. With height 34 and cap 20 the baseline is at y + 27 and the capital tops at y + 7.
    const float baseline = y + (height + capHeight(font, size)) / 2;
    text(font, size, utf8, x + (width - textWidth) / 2, baseline, colour, letterSpacing);
}

std::vector<uint8_t> Canvas::pixels() const
{
    std::vector<uint8_t> out;
    out.reserve(data.size() * 4);
    for (const Colour& c : data)
        for (float v : {c.r, c.g, c.b, c.a})
            out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)));
    return out;
}

} // namespace launcherpictures

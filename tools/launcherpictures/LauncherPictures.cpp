// The launcher's look, in one place: a dark frame (window, menu) around white pages, one accent colour
// (the frame-time graph's orange-red), Inter for every label.

#include "tools/launcherpictures/LauncherPictures.h"

#include <cmath>

namespace launcherpictures
{

namespace
{

// The accent marks what is selected or clickable: the active menu bar, the selected tab's strip,
// buttons, toggles, radios and page arrows. kAccentLight is its hover shade and also colours the
// mark's bar and the active menu icon.
const Colour kAccent = Colour::rgb(218, 54, 16);
const Colour kAccentLight = Colour::rgb(236, 84, 44);
// These are the top and bottom of the main background's vertical gradient.
const Colour kFrameTop = Colour::rgb(30, 35, 46);
const Colour kFrameBottom = Colour::rgb(15, 18, 25);
// These are the menu's fill and its buttons' three looks; menuButton picks kMenu, kMenuHover or
// kMenuActive for look 0, 1 or 2.
const Colour kMenu = Colour::rgb(21, 25, 33);
const Colour kMenuHover = Colour::rgb(31, 37, 49);
const Colour kMenuActive = Colour::rgb(39, 46, 61);
const Colour kMenuText = Colour::rgb(158, 166, 182);
// kWhite and kPage share a value, but kPage is used as the page fill and kWhite for text and
// foreground shapes.
const Colour kWhite = Colour::rgb(255, 255, 255);
const Colour kPage = Colour::rgb(255, 255, 255);
const Colour kLine = Colour::rgb(226, 229, 235);
// This colours the borders of inputs and the graph axes; kDisabled below has the same value and
// colours page arrows that are off.
const Colour kBorder = Colour::rgb(200, 205, 214);
const Colour kDark = Colour::rgb(34, 34, 34);
const Colour kGrey = Colour::rgb(77, 77, 77);
const Colour kMutedText = Colour::rgb(112, 118, 130);
// These fill a tab that is off or hovered; a selected tab takes kPage so it merges with the page
// below it.
const Colour kTabOff = Colour::rgb(222, 226, 233);
const Colour kTabHover = Colour::rgb(238, 241, 245);
const Colour kDisabled = Colour::rgb(200, 205, 214);

using Draw = std::function<void(Canvas&, const PictureFonts&)>;

// The Corvane mark: an open ring with a bar through its opening, in the accent colour.
void drawMark(Canvas& c, Point centre, float radius)
{
    // The ring spans 50 to 310 degrees clockwise from the top, leaving a 100 degree gap centred on
    // the top, and its thickness is 0.32 of the radius.
    c.arc(centre, radius, radius * 0.32f, 50, 310, kAccent);
    // The bar runs 0.95 radius to the right of the centre and is as tall as the ring is thick. Its
    // corner radius is half its height, which rounds its ends fully.
    c.rectangle(centre.x, centre.y - radius * 0.16f, radius * 0.95f, radius * 0.32f, kAccentLight, radius * 0.16f);
}

// --- Window and menu -------------------------------------------------------------------------------

void mainBackground(Canvas& c, const PictureFonts& f)
{
    // The gradient spans the whole 1400 x 900 picture.
    c.verticalGradient(0, 0, 1400, 900, kFrameTop, kFrameBottom);
    // A faint wide arc behind the pages gives the frame some depth.
    c.arc({1180, 980}, 760, 2, 270, 360, kWhite.withAlpha(0.05f));
    // Both arcs run from the left (270) to the top (360) of circles centred below the bottom edge.
    // Their left ends fall off the picture, so each shows as a curve rising to y 220 or 280 above
    // x 1180.
    c.arc({1180, 980}, 700, 1, 275, 360, kWhite.withAlpha(0.04f));
    // The heading starts at x 400, the same left edge as the page row drawn below it.
    c.text(f.semibold, 30, "GPU Benchmark", 400, 88, kWhite);
    c.text(f.regular, 15, "Vulkan 1.0 and OpenGL 4.3 on the same engine", 400, 118, kMenuText);
    // The tests screen's page starts a row below its tabs: that row is the page's.
    c.rectangle(400, 225, 900, 1, kPage);
}

void menuBackground(Canvas& c, const PictureFonts& f)
{
    c.fill(kMenu);
    // This is a one-pixel divider on the menu's right edge; menuButton draws it again at x 299 so
    // it runs unbroken through the buttons.
    c.rectangle(299, 0, 1, 900, Colour::rgb(42, 48, 61));
    // The mark is centred on the 300 px menu width.
    drawMark(c, {150, 104}, 34);
    c.centredText(f.bold, 27, "CORVANE", 0, 156, 300, 34, kWhite, 3);
    // Extra letter spacing widens both wordmark lines, and centredText shrinks them only if they
    // overflow 296 px.
    c.centredText(f.medium, 12, "GPU BENCHMARK", 0, 192, 300, 16, kMenuText, 3.5f);
    // The two dividers, at rows 246 and 620, are 220 px long and centred on the menu, from x 40 to
    // 260.
    c.rectangle(40, 246, 220, 1, Colour::rgb(42, 48, 61));
    c.rectangle(40, 620, 220, 1, Colour::rgb(42, 48, 61));
    c.centredText(f.regular, 12, "Version 1.0", 0, 850, 300, 16, kMenuText.withAlpha(0.7f));
}

enum class Icon { Tests, Results, About, Hardware, Exit };

// Each icon is drawn around o and stays within about 12 px of it each way, which is how far the
// chip's pins reach.
void drawIcon(Canvas& c, Icon icon, Point o, Colour colour)
{
    switch (icon)
    {
    case Icon::Tests: // a play sign in a ring
        c.ring({o.x, o.y}, 11, 2, colour);
        // With corners at x - 3, + 5.5 and - 3, the triangle's centroid sits at o.x - 0.17, nearly
        // centred in the ring.
        c.polygon({{o.x - 3, o.y - 5.5f}, {o.x + 5.5f, o.y}, {o.x - 3, o.y + 5.5f}}, colour);
        break;
    case Icon::Results: // bars
        // The three bars differ in height but share a bottom at o.y + 10: 1 + 9, -9 + 19 and -4 +
        // 14.
        c.rectangle(o.x - 10, o.y + 1, 5, 9, colour, 1);
        c.rectangle(o.x - 2.5f, o.y - 9, 5, 19, colour, 1);
        c.rectangle(o.x + 5, o.y - 4, 5, 14, colour, 1);
        break;
    case Icon::About: // "i" in a ring
        c.ring({o.x, o.y}, 11, 2, colour);
        c.circle({o.x, o.y - 5}, 1.6f, colour);
        c.rectangle(o.x - 1.2f, o.y - 1.5f, 2.4f, 8, colour, 1);
        break;
    case Icon::Hardware: // a chip with pins
        // The chip is a 16 px body with a 2 px outline and a 6 px core. At offsets -4.5, 0 and 4.5
        // each side gets a 2 x 4 pin reaching from the body's edge at 8 out to 12.
        c.frame(o.x - 8, o.y - 8, 16, 16, 2, colour, 2);
        c.rectangle(o.x - 3, o.y - 3, 6, 6, colour, 1);
        for (float t : {-4.5f, 0.f, 4.5f})
        {
            c.rectangle(o.x + t - 1, o.y - 12, 2, 4, colour);
            c.rectangle(o.x + t - 1, o.y + 8, 2, 4, colour);
            c.rectangle(o.x - 12, o.y + t - 1, 4, 2, colour);
            c.rectangle(o.x + 8, o.y + t - 1, 4, 2, colour);
        }
        break;
    case Icon::Exit: // a power sign
        // The arc leaves an 80 degree gap about the top, and the stem runs through that gap from
        // 11 above o down to 1 above it; the arc's centre sits 1 px lower than o.
        c.arc({o.x, o.y + 1}, 10, 2.2f, 40, 320, colour);
        c.line({o.x, o.y - 11}, {o.x, o.y - 1}, 2.2f, colour);
        break;
    }
}

// look 0 is off, 1 is hover and 2 is active. The returned function captures icon, label and look
// by value, so it can run after this call has returned.
Draw menuButton(Icon icon, const std::string& label, int look)
{
    return [=](Canvas& c, const PictureFonts& f) {
        c.fill(look == 0 ? kMenu : look == 1 ? kMenuHover : kMenuActive);
        c.rectangle(299, 0, 1, 63, Colour::rgb(42, 48, 61));
        if (look == 2)
            c.rectangle(0, 0, 5, 63, kAccent);
        const Colour text = look == 0 ? kMenuText : kWhite;
        drawIcon(c, icon, {58, 31.5f}, look == 2 ? kAccentLight : text);
        // The baseline is the row's middle, 31.5, plus half the cap height, which centres the
        // capitals; the medium face's cap height is used for both weights.
        c.text(look == 2 ? f.semibold : f.medium, 16, label, 90, 31.5f + Canvas::capHeight(f.medium, 16) / 2, text, 0.8f);
    };
}

// --- Pages and tabs --------------------------------------------------------------------------------

Draw page(float separatorY)
{
    // A separatorY of 0 or less draws a blank page; any other value adds a 1 px line inset 74 px
    // from each side.
    return [=](Canvas& c, const PictureFonts&) {
        c.fill(kPage);
        if (separatorY > 0)
            c.rectangle(74, separatorY, static_cast<float>(c.width()) - 148, 1, kLine);
    };
}

void testsPage(Canvas& c, const PictureFonts& f)
{
    // page(0) gives the plain page fill under the settings band.
    page(0)(c, f);
    // The settings block below the description, on a faint band.
    c.rectangle(40, 255, 820, 232, Colour::rgb(247, 248, 250), 8);
}

void noResults(Canvas& c, const PictureFonts& f)
{
    c.fill(kPage);
    // The illustration is centred at x 450, the middle of the 900 px page, and its three bars
    // share a bottom at o.y + 24 (4 + 20, -16 + 40, -6 + 30).
    const Point o{450, 205};
    c.ring(o, 56, 3, kLine);
    c.rectangle(o.x - 26, o.y + 4, 12, 20, kBorder, 2);
    c.rectangle(o.x - 6, o.y - 16, 12, 40, kBorder, 2);
    c.rectangle(o.x + 14, o.y - 6, 12, 30, kBorder, 2);
    // The heading and both text lines are centred across the full 900 px width, and each shrinks
    // only if it would not fit.
    c.centredText(f.semibold, 26, "No results yet", 0, 290, 900, 34, kDark);
    c.centredText(f.regular, 16, "Run the official or a custom test from the Tests screen:", 0, 335, 900, 22, kMutedText);
    c.centredText(f.regular, 16, "its score, frame rates and frame-time graph appear here.", 0, 358, 900, 22, kMutedText);
}

Draw tab(const std::string& label, int look)
{
    return [=](Canvas& c, const PictureFonts& f) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        // look 0 is off, 1 is hover and 2 is on.
        const Colour fillColour = look == 0 ? kTabOff : look == 1 ? kTabHover : kPage;
        c.rectangle(0, 0, w, h + 8, fillColour, 8); // rounded top corners only: the bottom runs into the page
        if (look == 2)
            c.rectangle(0, 0, w, 4, kAccent, 2);
        if (look != 2)
            c.rectangle(0, h - 1, w, 1, kLine);
        // The label box starts 2 px down, so the label sits 2 px below the tab's middle, clear of
        // the accent strip.
        c.centredText(look == 2 ? f.semibold : f.medium, 16, label, 0, 2, w, h, look == 0 ? kMutedText : kDark, 1.5f);
    };
}

// --- Buttons ---------------------------------------------------------------------------------------

Draw filledButton(const std::string& label, bool hover, bool play = false)
{
    return [=](Canvas& c, const PictureFonts& f) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        c.rectangle(0, 0, w, h, hover ? kAccentLight : kAccent, 6);
        // Without the play sign the label is simply centred and may shrink to fit.
        if (!play)
        {
            c.centredText(f.semibold, 16, label, 0, 0, w, h, kWhite, 1.5f);
            return;
        }
        const float textWidth = Canvas::measure(f.semibold, 16, label, 1.5f);
        // The triangle (12 px) and the gap (10 px) take 22 px before the text, and the whole group
        // is centred. Width 216 with text 100 gives left 47 and text from 69 to 169, so 47 px is
        // left on either side; this text is not shrunk.
        const float left = (w - textWidth - 22) / 2;
        c.polygon({{left, h / 2 - 7}, {left + 12, h / 2}, {left, h / 2 + 7}}, kWhite);
        c.text(f.semibold, 16, label, left + 22, h / 2 + Canvas::capHeight(f.semibold, 16) / 2, kWhite, 1.5f);
    };
}

Draw outlinedButton(const std::string& label, bool hover)
{
    return [=](Canvas& c, const PictureFonts& f) {
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        // On hover the button is filled with the accent and the label turns white; otherwise it
        // gets a 2 px accent outline and accent text.
        if (hover)
            c.rectangle(0, 0, w, h, kAccent, 6);
        else
            c.frame(0, 0, w, h, 2, kAccent, 6);
        c.centredText(f.semibold, 15, label, 0, 0, w, h, hover ? kWhite : kAccent, 1.5f);
    };
}

void dropdownBox(Canvas& c, const PictureFonts&)
{
    c.fill(kWhite);
    // This draws a 1 px border around the fixed 159 x 28 box.
    c.frame(0, 0, 159, 28, 1, kBorder);
}

Draw dropdownArrow(bool hover)
{
    return [=](Canvas& c, const PictureFonts&) {
        c.fill(hover ? Colour::rgb(234, 237, 242) : Colour::rgb(246, 247, 249));
        // The frame starts at x -1, so its left side falls off the picture and only the top, right
        // and bottom borders show.
        c.frame(-1, 0, 21, 28, 1, kBorder);
        const Colour chevron = hover ? kAccent : kGrey;
        // The two strokes meet at (10, 16) and form a downward chevron centred on the 20 px width.
        c.line({6, 12}, {10, 16}, 1.8f, chevron);
        c.line({10, 16}, {14, 12}, 1.8f, chevron);
    };
}

Draw radio(const std::string& label, int look)
{
    return [=](Canvas& c, const PictureFonts& f) {
        const Point centre{6.5f, 8};
        c.circle(centre, 6, kWhite);
        // The ring is grey only for look 0 and turns to the accent for hover and on; only on adds
        // the 3 px dot.
        c.ring(centre, 6, 1.5f, look == 0 ? kBorder : kAccent);
        if (look == 2)
            c.circle(centre, 3, kAccent);
        // Both labels of the row at the size that fits the longer one.
        float size = 12;
        // The size is worked out from "Medium" whatever the label, shrinking by 0.25 from 12 until
        // it measures 39.5 px or less, so both radio labels share one size.
        while (Canvas::measure(f.medium, size, "Medium") > 39.5f)
            size -= 0.25f;
        c.text(f.medium, size, label, 15, 8 + Canvas::capHeight(f.medium, size) / 2, look == 2 ? kDark : kGrey);
    };
}

Draw toggle(bool on)
{
    return [=](Canvas& c, const PictureFonts& f) {
        // The track is a 58 x 26 pill with corner radius 13, half its height, and the 10 px knob
        // sits at x 45 when on and at x 13 when off.
        c.rectangle(0, 0, 58, 26, on ? kAccent : kBorder, 13);
        c.circle({on ? 45.f : 13.f, 13}, 10, kWhite);
        // The label goes on the side away from the knob, with its capitals centred on row 13.
        if (on)
            c.text(f.bold, 10, "ON", 10, 13 + Canvas::capHeight(f.bold, 10) / 2, kWhite);
        else
            c.text(f.bold, 10, "OFF", 28, 13 + Canvas::capHeight(f.bold, 10) / 2, kWhite);
    };
}

Draw pageArrow(bool right, bool on)
{
    return [=](Canvas& c, const PictureFonts&) {
        c.fill(kPage);
        const Colour colour = on ? kAccent : kDisabled;
        // tip is the chevron's point: x 14 makes it point right and x 6 left. Both strokes meet
        // there at y 10.5, the middle of the 21 px height.
        const float tip = right ? 14 : 6, back = right ? 7 : 13;
        c.line({back, 4}, {tip, 10.5f}, 2.4f, colour);
        c.line({tip, 10.5f}, {back, 17}, 2.4f, colour);
    };
}

// --- Results ---------------------------------------------------------------------------------------

void graphBackground(Canvas& c, const PictureFonts&)
{
    c.fill(Colour::rgb(250, 251, 252));
    // Grid lines where the five frame-rate labels sit (every quarter of the height).
    for (int i = 1; i < 4; ++i)
        for (float x = 0; x < 338; x += 6)
            c.rectangle(x, static_cast<float>(i * 31), 3, 1, kLine);
    // Dashes of 3 px every 6 px sit on rows 31, 62 and 93. The axes are 1 px lines along the left
    // edge and along the bottom row, 125.
    c.rectangle(0, 0, 1, 126, kBorder);
    c.rectangle(0, 125, 338, 1, kBorder);
}

Draw historyRow(bool hover)
{
    return [=](Canvas& c, const PictureFonts&) {
        // On hover the row is shaded and gets a 3 px accent bar on the left; every row ends with a
        // 1 px line on its last row, y 30.
        c.fill(hover ? Colour::rgb(245, 246, 249) : kWhite);
        if (hover)
            c.rectangle(0, 0, 3, 31, kAccent);
        c.rectangle(0, 30, 750, 1, kLine);
    };
}

Draw historyDelete(bool hover)
{
    return [=](Canvas& c, const PictureFonts&) {
        c.fill(hover ? Colour::rgb(245, 246, 249) : kWhite);
        // A circle of radius 10 sits in the middle of the 24 px picture and carries a cross of two
        // strokes reaching 4 px each way from (12, 12).
        c.circle({12, 12}, 10, hover ? kAccent : Colour::rgb(236, 238, 242));
        const Colour cross = hover ? kWhite : kMutedText;
        c.line({8, 8}, {16, 16}, 1.8f, cross);
        c.line({16, 8}, {8, 16}, 1.8f, cross);
    };
}

// --- About -----------------------------------------------------------------------------------------

void aboutPicture(Canvas& c, const PictureFonts&)
{
    c.fill(kPage);
    // The mark is centred in the 86 px picture with radius 38, which leaves 5 px to each edge.
    drawMark(c, {43, 43}, 38);
}

} // namespace

std::vector<Picture> launcherPictures()
{
    // Each entry gives a name, a width and height in pixels, and the function that draws it. Its
    // size must match the coordinates that function assumes, such as the 63 px menu rows; this
    // fixed list holds 33 entries.
    std::vector<Picture> pictures = {
        {"main-bg", 1400, 900, mainBackground},
        {"left-menu-bg", 300, 900, menuBackground},
        {"tests_bg", 900, 525, testsPage},
        {"results-history-bg", 900, 545, page(108)},
        {"no-results", 900, 545, noResults},
        {"about-bg", 900, 601, page(105)},
        {"about-corvane", 86, 86, aboutPicture},
        {"timeline", 338, 126, graphBackground},
        {"dropdown-box", 159, 28, dropdownBox},
        {"dropdown-arrow", 20, 28, dropdownArrow(false)},
        {"dropdown-arrow-hover", 20, 28, dropdownArrow(true)},
        {"toggle-off", 58, 26, toggle(false)},
        {"toggle-on", 58, 26, toggle(true)},
        {"button-run-official", 216, 56, filledButton("RUN TEST", false, true)},
        {"button-run-official-hover", 216, 56, filledButton("RUN TEST", true, true)},
        {"button-run-custom", 216, 56, filledButton("RUN CUSTOM", false, true)},
        {"button-run-custom-hover", 216, 56, filledButton("RUN CUSTOM", true, true)},
        {"button-run-experience", 266, 56, filledButton("START EXPERIENCE", false, true)},
        {"button-run-experience-hover", 266, 56, filledButton("START EXPERIENCE", true, true)},
        {"close-button", 110, 51, filledButton("CLOSE", false)},
        {"close-button-hover", 110, 51, filledButton("CLOSE", true)},
        {"button-compare", 297, 51, outlinedButton("COMPARE ONLINE", false)},
        {"button-compare-hover", 297, 51, outlinedButton("COMPARE ONLINE", true)},
        {"button-corvanecom", 297, 51, outlinedButton("VISIT CORVANE.COM", false)},
        {"button-corvanecom-hover", 297, 51, outlinedButton("VISIT CORVANE.COM", true)},
        {"arrow-left-off", 20, 21, pageArrow(false, false)},
        {"arrow-left-on", 20, 21, pageArrow(false, true)},
        {"arrow-right-off", 20, 21, pageArrow(true, false)},
        {"arrow-right-on", 20, 21, pageArrow(true, true)},
        {"history-item", 750, 31, historyRow(false)},
        {"history-item-hover", 750, 31, historyRow(true)},
        {"history-delete", 24, 24, historyDelete(false)},
        {"history-delete-hover", 24, 24, historyDelete(true)},
    };
    // Each menu item is drawn in three looks, named leftmenu-<key>-<look>, with the look's index
    // passed to menuButton; 5 items give 15 pictures.
    const char* looks[] = {"off", "hover", "active"};
    const std::pair<const char*, std::pair<Icon, const char*>> menu[] = {
        {"tests", {Icon::Tests, "Tests"}},   {"results", {Icon::Results, "Results"}},
        {"about", {Icon::About, "About"}},   {"hwinfo", {Icon::Hardware, "Hardware Information"}},
        {"exit", {Icon::Exit, "Exit"}}};
    for (const auto& [key, item] : menu)
        for (int look = 0; look < 3; ++look)
            pictures.push_back({std::string("leftmenu-") + key + "-" + looks[look], 300, 63,
                                menuButton(item.first, item.second, look)});
    const char* tabLooks[] = {"off", "hover", "on"};
    // Tabs name look 2 "on" rather than "active". Each tab's third value is its width, and every
    // tab is 75 px high, which gives 15 more pictures.
    const std::tuple<const char*, const char*, int> tabs[] = {{"official", "OFFICIAL TEST", 297},
                                                              {"custom", "CUSTOM TEST", 297},
                                                              {"experience", "EXPERIENCE MODE", 297},
                                                              {"latest_result", "LATEST RESULT", 599},
                                                              {"history", "HISTORY", 298}};
    for (const auto& [key, label, width] : tabs)
        for (int look = 0; look < 3; ++look)
            pictures.push_back({std::string(key) + "_" + tabLooks[look], width, 75, tab(label, look)});
    // Two radios in three looks each, 54 x 16, bring the total to 69 pictures (33 + 15 + 15 + 6).
    const std::pair<const char*, const char*> radios[] = {{"medium", "Medium"}, {"high", "High"}};
    const char* radioLooks[] = {"off", "hover", "on"};
    for (const auto& [key, label] : radios)
        for (int look = 0; look < 3; ++look)
            pictures.push_back({std::string("radio-") + key + "-" + radioLooks[look], 54, 16, radio(label, look)});
    return pictures;
}

} // namespace launcherpictures

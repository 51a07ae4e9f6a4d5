/*
 * Builds page 1 of a result and fills it from a result entry. build lays out the texts, the graph
 * and the buttons once, each value at a fixed anchor. showEntry keeps its own copy of the entry
 * and sets each value text, right-aligned on its anchor. It also hands the frame times to the
 * graph, points the compare button at the entry's link and moves the AVG mark. The next arrow
 * hides this panel and shows the hardware page given to build.
 */
#include "launcher/LatestResultPanel.h"

#include "launcher/Links.h"
#include "launcher/ScreenText.h"

namespace CorvaneLauncher
{

namespace
{
const sf::Color kGraphLine(218, 54, 16, 255);
const sf::Color kNoteColour(100, 100, 100, 255);
constexpr float kDetailValueRight = 1248;
} // namespace

void LatestResultPanel::build(LauncherModel& store, UIPanel& hardwarePage)
{
    model = &store;
    otherPage = &hardwarePage;
    setup(store, {400, 225}, {900, 545}, "results-history-bg", false);
    addText(*this, title, store, {474, 287}, kRegular, 27, kDarkText, "RESULTS");
    addText(*this, scoreLabel, store, {474, 368}, kRegular, 17, kGreyText, "OVERALL SCORE");
    addText(*this, scoreValue, store, {812, 345}, kMedium, 48, kDarkText, kNoData);

    // Each rate's value ends at the right edge of its label.
    const auto rate = [&](UIText& label, UIText& value, float x, const char* name) {
        addText(*this, label, store, {x, 452}, kRegular, 17, kGreyText, name);
        // For example, the average value's anchor is x 474 plus the width of "AVERAGE" in 17-point
        // text, 23 units lower; showEntry later right-aligns the value on it.
        addText(*this, value, store, {x + label.text.getLocalBounds().width, 475}, kMedium, 16, kDarkText, kNoData);
    };
    rate(averageLabel, averageValue, 474, "AVERAGE");
    rate(minimumLabel, minimumValue, 600, "MINIMUM");
    rate(maximumLabel, maximumValue, 729, "MAXIMUM");

    addText(*this, detailsLabel, store, {886, 353}, kRegular, 17, kGreyText, "TEST DETAILS");
    const char* names[] = {"Date", "Resolution", "Content Quality", "Graphics API", "Texture Compression"};
    const float rows[] = {389, 426, 462, 498, 535};
    // Resolution and content quality start from the member entry, which for a default entry gives
    // "2560x1440" and "High".
    const std::string initial[] = {kNoData, entry.settings.resolution, entry.settings.contentQuality, kNoData, kNoData};
    for (size_t i = 0; i < 5; ++i)
    {
        addText(*this, detailLabels[i], store, {886, rows[i]}, kBook, 18, kGreyText, names[i]);
        // All five values share the anchor x 1248 and become right-aligned there in showEntry.
        addText(*this, detailValues[i], store, {kDetailValueRight, rows[i]}, kMedium, 16, kDarkText, initial[i]);
    }

    graph.setup({475, 537}, {338, 126}, 500, {}, &store.getTexture("timeline"), kGraphLine);
    graph.setupLabels(store.getFont(kRegular));
    elements.push_back(&graph);
    const sf::FloatRect area = graph.bounds;
    const sf::Vector2u backgroundSize = store.getTexture("timeline").getSize();
    // The FPS and Frame labels are placed by the background picture's size, not the graph area's.
    const float backgroundRight = area.left + static_cast<float>(backgroundSize.x);
    addText(*this, averageMark, store, {area.left + area.width, area.top + area.height}, kBook, 12, kGreyText, "AVG");
    addText(*this, fpsLabel, store, {backgroundRight, area.top}, kMedium, 12, kGreyText, "FPS");
    addText(*this, frameLabel, store, {backgroundRight, area.top + static_cast<float>(backgroundSize.y) + 5}, kMedium,
            12, kGreyText, "Frame");
    frameLabel.alignRight();
    // The note sits two 12-point lines below the graph area's bottom.
    addText(*this, graphNote, store, {area.left, area.top + area.height + 2 * 12}, kMedium, 12, kNoteColour,
            "Graph shows filtered data, see Merithall for full information.");

    compareButton.setup(store, {886, 615}, {297, 51}, "button-compare", "button-compare", "button-compare-hover",
                        "button-compare", nullptr);
    elements.push_back(&compareButton);
    // Page 1 is the first page: the arrow stays off and its callback does nothing.
    previousButton.setup(store, {764, 707}, {20, 21}, "arrow-left-off", "arrow-left-off", "arrow-left-off",
                         "arrow-left-off", [] { return true; });
    elements.push_back(&previousButton);
    addText(*this, pageText, store, {814, 707}, kMedium, 18, kGreyText, "Page 1/2");
    nextButton.setup(store, {915, 707}, {20, 21}, "arrow-right-on", "arrow-right-off", "arrow-right-on",
                     "arrow-right-off", [this] {
                         otherPage->visible = true;
                         visible = false;
                         return true;
                     });
    elements.push_back(&nextButton);
}

void LatestResultPanel::showEntry(const ResultEntry& shown)
{
    entry = shown;
    const std::pair<UIText*, const std::string*> values[] = {
        {&averageValue, &entry.averageFPS},
        {&minimumValue, &entry.minFPS},
        {&maximumValue, &entry.maxFPS},
        {&detailValues[0], &entry.testDate},
        {&detailValues[1], &entry.settings.resolution},
        {&detailValues[2], &entry.settings.contentQuality},
        {&detailValues[3], &entry.api},
        {&detailValues[4], &entry.textureCompression}};
    for (const auto& [text, value] : values)
    {
        text->setString(*value);
        text->alignRight();
    }
    scoreValue.setString(shownScore(entry.testType, entry.score));
    scoreValue.alignRight();
    // The link is copied so the callback keeps it after a later showEntry replaces the entry.
    const std::string url = entry.url;
    compareButton.callback = [url] {
        openLink(url);
        return true;
    };
    graph.setData(entry.frameTimes);
    // The mark moves only when there is data and a line, and otherwise keeps its old place; it
    // sits 6 units above the line's last point.
    if (!entry.frameTimes.empty() && !graph.averageLine.empty())
    {
        const sf::Vector2f end = graph.averageLine.back().position;
        averageMark.moveTo({end.x, end.y - 6});
    }
}

} // namespace CorvaneLauncher

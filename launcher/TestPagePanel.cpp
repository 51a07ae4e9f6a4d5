/*
 * Builds the three test pages on one shared base. buildCommon stores the model and the default
 * launch settings and must run first, because every later helper reads model through the pointer.
 * Each page's build then adds its rows from top to bottom. It wires the drop-downs so that
 * choosing a graphics interface reloads the texture list and re-checks the warning. It also gives
 * the run button an action that copies the drop-down choices into launchSettings with
 * takeSelections just before startBenchmark. The texture list starts as a single "bc7" entry and
 * gets the probed formats only when refreshTextureCompressions runs.
 */
#include "launcher/TestPagePanel.h"

#include "launcher/LauncherModel.h"
#include "launcher/RunnerLaunch.h"
#include "launcher/ScreenText.h"

namespace CorvaneLauncher
{

namespace
{
// Box size without the 20-pixel arrow the drop-down adds on its right, so each drop-down's hit
// area is 179 pixels wide.
const sf::Vector2f kDropdownSize{159, 28};
// Left edge of every row's control; the second radio button sits at 856, 107 pixels further right.
constexpr float kControlX = 749;
const sf::Color kWarningRed(255, 0, 0, 255);

const char* const kOfficialWarning =
    "Selected texture compression might not be fully supported by the device \n"
    "as it's not supported both by OpenGL and Vulkan. \n"
    "This might lead to slow execution and excessive memory consumption, \n"
    "up to running out of memory.";
const char* const kConfigurationWarning =
    "Selected texture compression might not be fully supported by the device \n"
    "as it's not supported both by OpenGL and Vulkan. This might lead to \n"
    " slow execution and excessive memory consumption, up to running \n"
    "out of memory.";

// The content-quality pair: medium and high, high pressed.
void buildQualityRow(LauncherModel& model, UIRadioButtonRow& row, UIButton& medium, UIButton& high, float y,
                     std::function<bool()>&& onMedium, std::function<bool()>&& onHigh)
{
    // Medium starts in its off look and high is latched below, matching a starting choice of High.
    // Both latch on click because their pressed picture differs from their normal one.
    medium.setup(model, {kControlX, y}, {54, 16}, "radio-medium-off", "radio-medium-off", "radio-medium-hover",
                 "radio-medium-on", std::move(onMedium));
    high.setup(model, {856, y}, {54, 16}, "radio-high-on", "radio-high-off", "radio-high-hover", "radio-high-on",
               std::move(onHigh));
    high.latch();
    row.fitToButtons({&medium, &high});
}
} // namespace

void TestPagePanel::buildCommon(LauncherModel& store, const std::string& testType, const std::string& titleText,
                                const std::string& descriptionText)
{
    model = &store;
    // The record comes from the test type, so the official, custom and experience pages each start
    // from their own defaults.
    launchSettings = defaultLaunchSettings(testType, store);
    // Must come before the texts and rows, because it sets up the panel's own rectangle and
    // background.
    setup(store, {400, 226}, {900, 525}, "tests_bg", false);
    addText(*this, title, store, {474, 287}, kRegular, 27, kDarkText, titleText);
    addText(*this, description, store, {474, 358}, kBook, 16, kGreyText, descriptionText);
}

void TestPagePanel::addRowLabel(UIText& label, float x, float y, const std::string& text)
{
    addText(*this, label, *model, {x, y}, kBook, 18, kGreyText, text);
}

void TestPagePanel::buildApiRow(float labelX, float y, bool vulkanAvailable)
{
    addRowLabel(apiLabel, labelX, y, "Graphics API");
    std::vector<std::string> apis = {"OpenGL"};
    // OpenGL is always offered, and Vulkan only when the caller reports it available.
    if (vulkanAvailable)
        apis.push_back("Vulkan");
    // The select callback runs only after a user pick. It swaps in the texture options of the
    // chosen interface, which resets the texture box to its first option, and then re-evaluates
    // the warning.
    apiDropdown.setup(*model, {kControlX, y}, kDropdownSize, apis, "dropdown-box", kRegular, 13, kGreyText, [this] {
        textureDropdown.setOptions(model->getSupportedFormats(apiDropdown.getSelected()), model->getFont(kMedium));
        updateWarning();
    });
    // Shows Vulkan without calling onSelect. The texture list therefore keeps its placeholder
    // until refreshTextureCompressions reads this box and loads the Vulkan formats.
    if (vulkanAvailable)
        apiDropdown.showInBox("Vulkan");
}

void TestPagePanel::buildTextureRow(float labelX, float y)
{
    addRowLabel(textureLabel, labelX, y, "Texture Compression");
    // One placeholder option gives the box a font and a text; refreshTextureCompressions replaces
    // it.
    textureDropdown.setup(*model, {kControlX, y}, kDropdownSize, {"bc7"}, "dropdown-box", kRegular, 13, kGreyText,
                          [this] { updateWarning(); });
}

void TestPagePanel::buildWarning(sf::Vector2f position, const std::string& text)
{
    addText(*this, textureWarning, *model, position, kRegular, 14, kWarningRed, text);
    // Stays hidden until updateWarning finds the selected format in the model's OpenGL-only set.
    textureWarning.visible = false;
}

void TestPagePanel::buildRunButton(sf::Vector2f position, sf::Vector2f size, const std::string& texture,
                                   std::function<bool()>&& action)
{
    // The same picture serves as the current, normal and pressed look, so UIButton::onClick never
    // latches a run button.
    runButton.setup(*model, position, size, texture, texture, texture + "-hover", texture, std::move(action));
}

void TestPagePanel::refreshTextureCompressions()
{
    textureDropdown.setOptions(model->getSupportedFormats(apiDropdown.getSelected()), model->getFont(kRegular));
    updateWarning();
}

void TestPagePanel::updateWarning()
{
    // Shown exactly when the selected name is in the set. For example, with an OpenGL-only set of
    // {"astc"}, choosing "astc" shows the warning and "bc7" hides it.
    textureWarning.visible = model->getOpenGLOnlyFormats().count(textureDropdown.getSelected()) > 0;
}

void TestPagePanel::takeSelections()
{
    // Copies the text the boxes show at click time. Each run action calls this first, so picks
    // made after building are not lost.
    launchSettings.api = apiDropdown.getSelected();
    launchSettings.textureCompression = textureDropdown.getSelected();
}

void OfficialTestPanel::build(LauncherModel& store, bool vulkanAvailable)
{
    buildCommon(store, "OfficialHigh", "OFFICIAL TEST",
                "This is the official benchmark test and its result will be submitted to Corvane Merit Hall, \n"
                "where you can compare your device's performance against other devices. \n\n"
                "Official test uses a fixed 4K resolution.");
    // Only the official page starts visible, matching the official tab that TestsPanel latches
    // first.
    visible = true;
    buildApiRow(474, 503, vulkanAvailable);
    buildTextureRow(474, 540);
    buildWarning({474, 577}, kOfficialWarning);
    buildRunButton({1035, 644}, {216, 56}, "button-run-official", [this] {
        takeSelections();
        startBenchmark(nullptr, launchSettings);
        // The boolean returned here becomes the button callback's result, which UIButton::onClick
        // discards.
        return model->loadNewResult(model->findNewestResult());
    });
    // Drop-downs last: an open list is drawn over the rows below it.
    elements.insert(elements.end(), {&runButton, &textureDropdown, &apiDropdown});
}

void ConfigurationPanel::build(LauncherModel& store, bool vulkanAvailable)
{
    buildCommon(store, "Custom", "CONFIGURATION",
                "This mode lets you configure the test parameters to see how selected features affect your "
                "device's performance.\n\n"
                "Custom Test result scores are marked with letter C in front of the score e.g.\"C 2890\".\n"
                "You will see also test run Average, Minimum and Maximum FPS (Frames Per Second) values.\n"
                "This mode does not produce public test results to Corvane Merit Hall. ");
    // The resolution is read from its box only when Run is clicked, so its select callback does
    // nothing.
    addRowLabel(resolutionLabel, 472, 503, "Resolution");
    resolutionDropdown.setup(store, {kControlX, 503}, kDropdownSize, {"1280x720", "1920x1080", "2560x1440", "3840x2160"},
                             "dropdown-box", kRegular, 13, kGreyText, [] {});
    addRowLabel(qualityLabel, 472, 540, "Content Quality");
    buildQualityRow(
        store, qualityRow, mediumButton, highButton, 544,
        [this] {
            testSettings.contentQuality = "Medium";
            return true;
        },
        [this] {
            testSettings.contentQuality = "High";
            return true;
        });
    buildApiRow(472, 577, vulkanAvailable);
    buildTextureRow(472, 614);
    buildWarning({472, 641}, kConfigurationWarning);
    buildRunButton({1035, 644}, {216, 56}, "button-run-custom", [this] {
        testSettings.resolution = resolutionDropdown.getSelected();
        takeSelections();
        // Unlike the other pages, this one passes the custom record, which carries the resolution
        // and content quality.
        startBenchmark(&testSettings, launchSettings);
        return model->loadNewResult(model->findNewestResult());
    });
    // The resolution drop-down goes last because it is the highest box. Its open list covers the
    // most rows below it, so it must be drawn over them.
    elements.insert(elements.end(), {&qualityRow, &runButton, &textureDropdown, &apiDropdown, &resolutionDropdown});
}

void ExperiencedTestPanel::build(LauncherModel& store, bool vulkanAvailable)
{
    buildCommon(store, "ExperienceHigh", "EXPERIENCE MODE",
                "This mode lets you see the test content rendered in full screen.\n"
                "This scene is rendered with Corvane Tessaline engine using Vulkan or OpenGL technology, \n"
                "depending on your device's hardware capability.\n\n"
                "This mode does not produce any test results. ");
    addRowLabel(qualityLabel, 472, 503, "Content Quality");
    buildQualityRow(
        store, qualityRow, mediumButton, highButton, 503,
        [this] {
            // Stored as a string and used only by the run action to choose the test type.
            contentQuality = "Medium";
            return true;
        },
        [this] {
            contentQuality = "High";
            return true;
        });
    buildApiRow(472, 539, vulkanAvailable);
    addRowLabel(fullscreenLabel, 472, 576, "Fullscreen");
    // Each change writes the string "true" or "false" into launchSettings.fullscreen. Until the
    // first change, the default record's value stays in place.
    fullscreenToggle.setup(store, {kControlX, 576}, {58, 26}, "toggle-off", "toggle-off", "toggle-on", false,
                           [this] { launchSettings.fullscreen = fullscreenToggle.state ? "true" : "false"; });
    buildTextureRow(472, 613);
    buildWarning({472, 650}, kOfficialWarning);
    buildRunButton({985, 644}, {266, 56}, "button-run-experience", [this] {
        // Chosen at run time from the radio choice: "High" gives ExperienceHigh and anything else
        // ExperienceMedium. This replaces any test type already in the record.
        launchSettings.testType = contentQuality == "High" ? "ExperienceHigh" : "ExperienceMedium";
        takeSelections();
        startBenchmark(nullptr, launchSettings);
        // No result is loaded, since this mode produces none.
        return true;
    });
    elements.insert(elements.end(), {&qualityRow, &fullscreenToggle, &runButton, &textureDropdown, &apiDropdown});
}

} // namespace CorvaneLauncher

/*
 * Checks how the launcher finds and loads its resources inside a throwaway working folder.
 * listFilesByStem keys each regular file whose name contains the extension by its filesystem stem,
 * the name without its last extension. LauncherModel's loadFonts and loadTextures load
 * assets/fonts and assets/textures by those stems. getFont and getTexture return references that
 * stay valid, and an unknown name yields an empty object. One unloadable file makes a load return
 * false, and the per-API format tables start empty and are replaced whole.
 */
#include "launcher/FileTimes.h"
#include "launcher/LauncherModel.h"

#include "support/WorkingFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace CorvaneLauncher
{
namespace
{

// An existing font file, copied below under an .otf name so the loaded family shows the content
// was read, not the file name.
const char* debianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(LauncherResources, FilesAreListedByStemWithTheExtensionFoundAnywhere)
{
    WorkingFolder working;
    fs::create_directories("fonts/not-a-file.otf");
    for (const char* name : {"b.otf", "a.otf", "a.otf.old", "c.ttf"})
        std::ofstream(std::string("fonts/") + name) << "x";
    // "a.otf.old" contains ".otf", so it is listed under its stem "a.otf"; the directory and
    // "c.ttf" are left out.
    EXPECT_EQ(listFilesByStem("fonts", ".otf"),
              (std::map<std::string, std::string>{
                  {"a", "fonts/a.otf"}, {"a.otf", "fonts/a.otf.old"}, {"b", "fonts/b.otf"}}));
    EXPECT_TRUE(listFilesByStem("missing", ".otf").empty());
}

TEST(LauncherResources, FontsLoadByStemAndUnknownNamesGiveOneEmptyFont)
{
    WorkingFolder working;
    LauncherModel model;
    fs::create_directories("assets");
    // A missing fonts folder counts as success with nothing loaded.
    EXPECT_TRUE(model.loadFonts()); // no fonts folder: nothing to load

    fs::create_directories("assets/fonts");
    fs::copy_file(debianFont, "assets/fonts/UniviaPro-Book.otf");
    EXPECT_TRUE(model.loadFonts());
    EXPECT_EQ(model.getFont("UniviaPro-Book").getInfo().family, "DejaVu Sans");

    // The unknown name is stored once as an empty font, so a second lookup returns the very same
    // object.
    sf::Font& unknown = model.getFont("UniviaPro-Medium");
    EXPECT_EQ(unknown.getInfo().family, "");
    EXPECT_EQ(&model.getFont("UniviaPro-Medium"), &unknown);

    // A file that is not a font stops the loading.
    std::ofstream("assets/fonts/Broken.otf") << "not a font";
    EXPECT_FALSE(model.loadFonts());
}

TEST(LauncherResources, TexturesLoadByStemAndABrokenImageStopsTheLoading)
{
    WorkingFolder working;
    fs::create_directories("assets/textures");
    sf::Image image;
    image.create(3, 2, sf::Color(10, 20, 30));
    ASSERT_TRUE(image.saveToFile("assets/textures/close-button.png"));
    fs::copy_file("assets/textures/close-button.png", "assets/textures/logo.png.v2");
    LauncherModel model;
    ASSERT_TRUE(model.loadTextures());
    EXPECT_EQ(model.getTexture("close-button").getSize(), sf::Vector2u(3, 2));
    // "logo.png.v2" loses only its last extension, so its key is "logo.png".
    EXPECT_EQ(model.getTexture("logo.png").getSize(), sf::Vector2u(3, 2)); // stem keeps the ".png"
    EXPECT_EQ(model.getTexture("never-loaded").getSize(), sf::Vector2u(0, 0));
    // Widgets keep references: later names never move a texture.
    const sf::Texture* closeButton = &model.getTexture("close-button");
    // Each unknown name adds an entry, so the container must not relocate textures already handed
    // out.
    for (int i = 0; i < 100; ++i)
        model.getTexture("unknown-" + std::to_string(i));
    EXPECT_EQ(&model.getTexture("close-button"), closeButton);

    std::ofstream("assets/textures/broken.png") << "not an image";
    EXPECT_FALSE(model.loadTextures());
}

TEST(LauncherResources, FormatTablesStartEmptyAndAreReplacedWhole)
{
    LauncherModel model;
    EXPECT_TRUE(model.getSupportedFormats("Vulkan").empty());
    model.setSupportedFormats({{"OpenGL", {"bc7"}}, {"Vulkan", {"etc2", "bc7"}}});
    model.setOpenGLOnlyFormats({"astc"});
    EXPECT_EQ(model.getSupportedFormats("Vulkan"), (std::vector<std::string>{"etc2", "bc7"}));
    // An API absent from the table gives an empty list.
    EXPECT_TRUE(model.getSupportedFormats("Direct3D").empty());
    EXPECT_EQ(model.getOpenGLOnlyFormats(), std::set<std::string>{"astc"});
}

} // namespace
} // namespace CorvaneLauncher

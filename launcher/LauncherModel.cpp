/*
 * Resolves the launcher's folders, loads its textures and fonts by file stem and keeps the
 * texture-compression tables. The assets and binaries folders are cached once found. The packages,
 * textures and fonts folders are rebuilt from the assets folder on each call.
 */
#include "launcher/LauncherModel.h"

#include "launcher/FileTimes.h"
#include "launcher/RunnerLaunch.h"

namespace CorvaneLauncher
{

namespace
{

// Loads every file of the folder with the extension into the table, by stem, in ascending stem order;
// false at the first that fails.
template <typename Resource>
bool loadAll(const std::string& folder, const std::string& extension,
             std::unordered_map<std::string, Resource>& table)
{
    // operator[] adds the entry before loading, so a file that fails leaves an empty resource
    // under its stem.
    for (const auto& [stem, path] : listFilesByStem(folder, extension))
        if (!table[stem].loadFromFile(path))
            return false;
    return true;
}

} // namespace

std::string& LauncherModel::getAssetsFolder()
{
    // An empty result is not cached, so the next call searches again.
    if (assetsFolder.empty())
        assetsFolder = resolveFolder("assets");
    return assetsFolder;
}

std::string& LauncherModel::getBinariesFolder()
{
    if (binariesFolder.empty())
        binariesFolder = resolveFolder("binaries");
    return binariesFolder;
}

std::string& LauncherModel::getPackagesFolder()
{
    // When the assets folder is empty this gives the relative "vzp/".
    packagesFolder = getAssetsFolder() + "vzp/";
    return packagesFolder;
}

std::string& LauncherModel::getTexturesFolder()
{
    texturesFolder = getAssetsFolder() + "textures/";
    return texturesFolder;
}

std::string& LauncherModel::getFontsFolder()
{
    fontsFolder = getAssetsFolder() + "fonts/";
    return fontsFolder;
}

bool LauncherModel::loadTextures()
{
    return loadAll(getTexturesFolder(), ".png", textures);
}

bool LauncherModel::loadFonts()
{
    return loadAll(getFontsFolder(), ".otf", fonts);
}

sf::Texture& LauncherModel::getTexture(const std::string& name)
{
    // operator[] adds an empty texture for an unknown name; unordered_map elements keep their
    // address when the table grows.
    return textures[name];
}

sf::Font& LauncherModel::getFont(const std::string& name)
{
    return fonts[name];
}

std::vector<std::string>& LauncherModel::getSupportedFormats(const std::string& api)
{
    return supportedFormats[api];
}

void LauncherModel::setSupportedFormats(const std::map<std::string, std::vector<std::string>>& formats)
{
    supportedFormats = formats;
}

void LauncherModel::setOpenGLOnlyFormats(const std::set<std::string>& formats)
{
    openGLOnlyFormats = formats;
}

} // namespace CorvaneLauncher

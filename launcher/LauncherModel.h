#pragma once

#include "launcher/FileTimes.h"
#include "launcher/ResultEntry.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace CorvaneLauncher
{

// A history entry's place: the file's modification time when it was read, then its path
// ("results/<file name>"). The time is kept with the key, so ordering never asks the file system,
// and two files of the same time are two entries.
struct HistoryKey
{
    FileTime modified;
    std::string path;

    auto operator<=>(const HistoryKey&) const = default;
};

// Oldest file first; the last entry is the newest result.
using ResultHistory = std::map<HistoryKey, ResultEntry>;

// The launcher's shared data: textures and fonts by name, the resolved folders, the texture-compression
// tables of both graphics interfaces and the result history. User-interface thread only.
class LauncherModel
{
  public:
    LauncherModel() = default;
    LauncherModel(const LauncherModel&) = delete;
    LauncherModel& operator=(const LauncherModel&) = delete;

    // Folders end in "/" unless empty. "assets" and "binaries" are looked for in the working directory,
    // then one level up; a folder found in neither is empty (with an error line) and asked for again
    // next time.
    std::string& getAssetsFolder();
    std::string& getBinariesFolder();
    std::string& getPackagesFolder(); // assets folder + "vzp/"
    std::string& getTexturesFolder(); // assets folder + "textures/"
    std::string& getFontsFolder();    // assets folder + "fonts/"
    const std::string& getResultsFolder() const { return resultsFolder; }

    // Load every ".png" of the textures folder and every ".otf" of the fonts folder, by file stem.
    // False at the first file that cannot be loaded; a missing or empty folder loads nothing and succeeds.
    bool loadTextures();
    bool loadFonts();
    // A name never loaded gives an empty texture or font (added, so asking again gives the same one).
    // References stay valid for the model's life.
    sf::Texture& getTexture(const std::string& name);
    sf::Font& getFont(const std::string& name);

    // Texture-compression names per graphics interface ("OpenGL", "Vulkan"), the preferred one first;
    // another name gets a new empty list.
    std::vector<std::string>& getSupportedFormats(const std::string& api);
    std::set<std::string>& getOpenGLOnlyFormats() { return openGLOnlyFormats; }
    void setSupportedFormats(const std::map<std::string, std::vector<std::string>>& formats);
    void setOpenGLOnlyFormats(const std::set<std::string>& formats);

    // Adds every result file (".json") of the results folder to the history.
    void loadHistory();
    ResultHistory& getHistory() { return history; }
    // After a run: the name of a result file newer than the newest history entry, or empty.
    std::string findNewestResult();
    // Reads the named result file of the results folder into the history. An empty name (no new
    // result) hands "Benchmark failed for an unknown reason!" to the pop-up handler and gives false.
    bool loadNewResult(const std::string& fileName);
    // Puts the entry under the named file of the results folder (replacing that file's entry) and sets
    // newResult; nothing when the name is empty or the file does not exist.
    void addResult(const std::string& fileName, const ResultEntry& entry);
    // Removes that file's entry and deletes the file: only a regular file directly in the results folder.
    void removeResult(const std::string& fileName);
    // The entry of the path ("results/<file name>"), or null.
    ResultEntry* findResult(const std::string& path);
    // The newest entry's path, or empty when the history is empty.
    std::string getNewestHistoryPath() const;

    // Set by addResult; the application clears it when it has shown the newest entry.
    bool newResult = false;
    // The newest entry's path as the last findNewestResult saw it.
    std::string latestResultPath;

    // Where messages for the user go (the window queues a pop-up); without one they go to the error log.
    void setPopUpHandler(std::function<void(const std::string& message)> handler);

  private:
    std::string resultPath(const std::string& fileName) const { return resultsFolder + "/" + fileName; }
    void putResult(const std::string& path, FileTime modified, const ResultEntry& entry);
    ResultHistory::iterator findEntry(const std::string& path);

    std::unordered_map<std::string, sf::Texture> textures;
    std::unordered_map<std::string, sf::Font> fonts;
    std::string resultsFolder = "results";
    std::string assetsFolder;
    std::string packagesFolder;
    std::string texturesFolder;
    std::string fontsFolder;
    std::string binariesFolder;
    std::map<std::string, std::vector<std::string>> supportedFormats;
    std::set<std::string> openGLOnlyFormats;
    ResultHistory history;
    std::function<void(const std::string&)> popUpHandler;
};

} // namespace CorvaneLauncher

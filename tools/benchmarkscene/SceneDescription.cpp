/*
 * Parses the line-based scene description text. Each line is a keyword followed by
 * whitespace-separated values, and '#' starts a comment. Values are read with stream extraction
 * and range-checked, and any token left over is an error. On the first failure, `error` gets "line
 * N: reason" and `description` is left untouched. After the last line, the required entries are
 * checked, and only then is the whole scene copied out.
 */
#include "tools/benchmarkscene/SceneDescription.h"

#include <sstream>

namespace ts::content
{

namespace
{

// Reads x, y, z in order and returns false if any read fails; the components already read stay in
// `value`.
bool readVec3(std::istringstream& in, Vec3& value) { return bool(in >> value.x >> value.y >> value.z); }

} // namespace

bool parseSceneDescription(const std::string& text, SceneDescription* description, std::string* error)
{
    SceneDescription scene;
    std::istringstream lines(text);
    std::string line;
    // Counts every line from 1, blank and comment-only lines included, so the numbers in `fail`
    // match the text.
    uint32_t number = 0;
    bool sawPlaza = false, sawPark = false, sawPavilion = false, sawCity = false;
    // Returns false so that `return fail(...)` ends the parse with the message already stored.
    const auto fail = [&](const std::string& message)
    {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        // When there is no '#', npos makes substr keep the whole line.
        const size_t comment = line.find('#');
        std::istringstream in(line.substr(0, comment));
        std::string keyword;
        if (!(in >> keyword))
            continue;
        bool read = true;
        if (keyword == "frames")
            read = bool(in >> scene.frames) && scene.frames >= 60;
        else if (keyword == "sun")
            read = readVec3(in, scene.sunDirection) && readVec3(in, scene.sunColour) && bool(in >> scene.sunIntensity);
        else if (keyword == "city")
        {
            // blocksPerSide must be odd (5 passes, 4 fails), and the pitch must exceed the street
            // width. A later city line replaces an earlier one.
            read = bool(in >> scene.blocksPerSide >> scene.blockPitch >> scene.streetWidth) && scene.blocksPerSide % 2 == 1 &&
                   scene.streetWidth > 0 && scene.blockPitch > scene.streetWidth;
            sawCity = read;
        }
        else if (keyword == "seed")
            read = bool(in >> scene.seed);
        else if (keyword == "quality")
        {
            std::string name, pipeline;
            QualitySettings q;
            // textureSize must be a power of two of at least 16: 512 & 511 is 0, but 384 & 383 is
            // 256, so 384 is rejected. A repeated quality name overwrites the earlier one.
            read = bool(in >> name >> pipeline >> q.lotsPerBlockSide >> q.lampSpacing >> q.plazaLights >> q.trees >> q.cars >>
                        q.textureSize) &&
                   q.lotsPerBlockSide > 0 && q.lampSpacing > 0 && q.textureSize >= 16 &&
                   (q.textureSize & (q.textureSize - 1)) == 0 && (pipeline == "highend" || pipeline == "lowend");
            q.highEnd = pipeline == "highend";
            if (read)
                scene.qualities[name] = q;
        }
        else if (keyword == "block")
        {
            std::string kind;
            BlockPosition at;
            read = bool(in >> kind >> at.column >> at.row);
            if (read && kind == "plaza")
                scene.plaza = at, sawPlaza = true;
            else if (read && kind == "park")
                scene.park = at, sawPark = true;
            else if (read && kind == "pavilion")
                scene.pavilion = at, sawPavilion = true;
            else if (read)
                return fail("unknown block kind \"" + kind + "\"");
        }
        else if (keyword == "shot")
        {
            CameraShot shot;
            read = bool(in >> shot.firstFrame >> shot.fovFrom >> shot.fovTo) && readVec3(in, shot.cameraFrom) &&
                   readVec3(in, shot.cameraTo) && readVec3(in, shot.focusFrom) && readVec3(in, shot.focusTo) &&
                   shot.fovFrom > 1 && shot.fovFrom < 170 && shot.fovTo > 1 && shot.fovTo < 170;
            // The first shot must start at frame 0, and each later shot strictly after the one
            // before. For example, 0, 300, 300 fails at the third shot.
            if (read && (scene.shots.empty() ? shot.firstFrame != 0 : shot.firstFrame <= scene.shots.back().firstFrame))
                return fail("shots must start at frame 0 and follow each other in time");
            if (read)
                scene.shots.push_back(shot);
        }
        else
            return fail("unknown keyword \"" + keyword + "\"");
        std::string rest;
        if (!read)
            return fail("\"" + keyword + "\" needs other values");
        // Missing values are reported before extra ones, and any token left after the values fails
        // the line.
        if (in >> rest)
            return fail("unexpected \"" + rest + "\" after the values of \"" + keyword + "\"");
    }
    // Errors found after the loop report the line one past the last.
    ++number;
    if (scene.frames == 0 || !sawCity || scene.shots.empty() || !sawPlaza || !sawPark || !sawPavilion)
        return fail("the description needs frames, city, the plaza, park and pavilion blocks and at least one shot");
    // With frames 600, a shot starting at 600 is rejected.
    if (scene.shots.back().firstFrame >= scene.frames)
        return fail("a shot starts after the last frame");
    *description = scene;
    return true;
}

} // namespace ts::content

/*
 * Turns one runner result file into a ResultEntry. readResultFile loads the whole file, parses it,
 * and first checks frame times and score; if either is impossible the whole document is dropped to
 * null, so every section reader finds nothing and the entry stays empty. Otherwise the five
 * section readers each copy their own keys into text fields, leaving a field untouched when its
 * key is absent. The file name is set last from the path.
 */
#include "launcher/ResultFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

namespace CorvaneLauncher
{

namespace
{

using json::member;

bool present(const json::Value& value)
{
    return !value.is_null();
}

// Missing keys leave the field as it is.
void readText(const json::Value& value, std::string& field)
{
    if (present(value))
        field = json::asString(value);
}

// Frame rates are shown whole: the number cut to a 32-bit integer (out-of-range values clamp).
void readWholeNumber(const json::Value& value, std::string& field)
{
    // An absent key leaves the previous text in place.
    if (!present(value))
        return;
    // E.g. 3000000000 becomes "2147483647" and -5 stays "-5".
    const int64_t number = std::clamp<int64_t>(json::asInt(value), std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
    field = std::to_string(number);
}

// Values no run writes: a frame time below zero or above an hour, a score that is not a whole number
// between 0 and the largest the runner computes. Shown as they stand they overflow the graph's
// arithmetic or run over the screen, so a file holding one is read as damaged.
constexpr int64_t kLongestFrameTime = 3'600'000'000'000; // an hour in nanoseconds

bool holdsImpossibleFrameTimes(const json::Value& document)
{
    // One bad value anywhere in the array marks the whole file as damaged.
    for (const json::Value& time : json::asArray(member(member(document, "frames"), "frameTimes")))
        if (json::asInt(time) < 0 || json::asInt(time) > kLongestFrameTime)
            return true;
    return false;
}

bool holdsUnreadableScore(const json::Value& document)
{
    const json::Value& score = member(member(document, "result"), "score");
    // A file without a score is not damaged; its score just stays blank.
    if (!present(score))
        return false;
    // A score given as text or any other non-number counts as damaged.
    if (!score.is_number())
        return true;
    const double value = json::asDouble(score);
    // Written as a negation so a NaN, which fails every comparison, also counts as damaged; e.g.
    // 2890 passes, while 12.5 or -1 do not.
    return !(value >= 0 && value <= std::numeric_limits<int32_t>::max() && std::trunc(value) == value);
}

std::string readWholeFile(const std::string& path)
{
    // A missing or unreadable file gives empty content, which readResultFile treats like an empty
    // file.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace

void readResultSection(const json::Value& document, ResultEntry& entry)
{
    const json::Value& result = member(document, "result");
    if (!present(result))
        return;
    readText(member(result, "url"), entry.url);
    readWholeNumber(member(result, "averageFPS"), entry.averageFPS);
    readWholeNumber(member(result, "minFPS"), entry.minFPS);
    readWholeNumber(member(result, "maxFPS"), entry.maxFPS);
    // The score is kept as the JSON text of the number, not converted, since the check above
    // already accepted it.
    if (present(member(result, "score")))
        entry.score = json::write(member(result, "score"));
    readText(member(result, "testDate"), entry.testDate);
}

void readHardwareSection(const json::Value& document, ResultEntry& entry)
{
    const json::Value& hardware = member(document, "hardware");

    const json::Value& processors = member(member(hardware, "cpu"), "modules");
    if (present(processors) && !json::asArray(processors).empty())
        entry.cpuName = json::asString(member(json::item(processors, 0), "name"));

    // A top-level usedDeviceName wins over the adapter list; only without it is the first
    // adapter's driver and clock joined with a space.
    const json::Value& usedDevice = member(document, "usedDeviceName");
    const json::Value& adapters = member(member(hardware, "gpu"), "modules");
    if (present(usedDevice))
        entry.gpuName = json::asString(usedDevice);
    else if (present(adapters) && !json::asArray(adapters).empty())
    {
        const json::Value& first = json::item(adapters, 0);
        entry.gpuName =
            json::asString(member(first, "driver")) + " " + json::asString(member(first, "processorClock"));
    }

    const json::Value& memory = member(hardware, "memory");
    // The three parts are joined with single spaces, e.g. total, type and timing in that order.
    if (present(memory))
        entry.memory = json::asString(member(memory, "total")) + " " + json::asString(member(memory, "type")) +
                       " " + json::asString(member(memory, "timing"));

    readText(member(member(hardware, "os"), "type"), entry.os);
}

void readConfigurationSection(const json::Value& document, ResultEntry& entry)
{
    const json::Value& configuration = member(document, "configuration");
    if (!present(configuration))
        return;
    readText(member(configuration, "resolution"), entry.settings.resolution);
    const json::Value& quality = member(configuration, "contentQuality");
    // Any value other than exactly "highend" maps to "Medium".
    if (present(quality))
        entry.settings.contentQuality = json::asString(quality) == "highend" ? "High" : "Medium";
    readText(member(configuration, "textureCompression"), entry.textureCompression);
    readText(member(configuration, "testType"), entry.testType);
}

void readFramesSection(const json::Value& document, ResultEntry& entry)
{
    const json::Value& frames = member(document, "frames");
    // A zero or missing count leaves frameTimes as it was, even when the array holds values.
    if (!present(frames) || json::asInt(member(frames, "count")) == 0)
        return;
    // Cleared first so reading into a reused entry does not append to old times.
    entry.frameTimes.clear();
    for (const json::Value& time : json::asArray(member(frames, "frameTimes")))
        entry.frameTimes.push_back(json::asInt(time)); // whole: the runner writes 64-bit nanoseconds
}

void readSoftwareSection(const json::Value& document, ResultEntry& entry)
{
    const json::Value& software = member(document, "software");
    if (present(software))
        readText(member(software, "api"), entry.api);
}

ResultEntry readResultFile(const std::string& path)
{
    ResultEntry entry;
    const std::string content = readWholeFile(path);
    // Returns before parsing, so fileName stays empty here; LauncherModel::putResult fills it from
    // the path.
    if (content.empty())
        return entry;

    std::string error;
    json::Value document = json::parse(content, &error); // null when malformed: every field stays empty
    // Checked on the whole document before any section is read, so a damaged file yields no
    // partial fields.
    if (holdsImpossibleFrameTimes(document) || holdsUnreadableScore(document))
        document = nullptr;
    readResultSection(document, entry);
    readHardwareSection(document, entry);
    readConfigurationSection(document, entry);
    readFramesSection(document, entry);
    readSoftwareSection(document, entry);

    const size_t slash = path.rfind('/');
    // A path without a slash is taken as the name itself.
    entry.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    return entry;
}

} // namespace CorvaneLauncher

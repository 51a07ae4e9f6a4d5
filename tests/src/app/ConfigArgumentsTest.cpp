/*
 * Checks how parseCommandLine and loadConfigFile apply tokens to a ConfigVariableStore that holds
 * one setting of each value type, and how readStringValue reads quoted strings. Each case runs
 * against a fresh store while standard output is captured; afterwards every registered setting is
 * rendered by textOf and compared with its expected text, taken from the case's changed map or
 * else from the defaults table, so a case that changes nothing proves that all settings kept their
 * values. Names the parser did not know are recovered from its "[DEBUG]" lines, and warnings are
 * matched as whole "[WARNING]" lines in the same captured output.
 */
#include "app/ConfigArguments.h"

#include "support/TemporaryFolder.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::string_literals;

namespace
{

// Renders any setting in one comparable text form: numbers as written by to_string or an ostream,
// vector components joined by 'x', and strings in brackets so an empty string shows as "[]". Types
// not listed give "?", which matches no expected value.
std::string textOf(const ConfigVariable& variable)
{
    // The fold writes the first component after an empty separator and each later one after "x":
    // components 1, 2.5, -3 give "1x2.5x-3".
    auto vector = [](auto... components)
    {
        std::ostringstream text;
        const char* separator = "";
        ((text << separator << components, separator = "x"), ...);
        return text.str();
    };
    switch (variable.type)
    {
    case ConfigVariableType::Int:
        // to_string keeps every digit, so an unsigned value of -1 read as 4294967295 prints in
        // full.
        return std::to_string(static_cast<const TypedConfigVariable<int32_t>&>(variable).value);
    case ConfigVariableType::UInt:
        return std::to_string(static_cast<const TypedConfigVariable<uint32_t>&>(variable).value);
    case ConfigVariableType::Float:
        // Through the ostream a float of 150 prints as "150" and 0.5 as "0.5", matching the
        // expected texts.
        return vector(static_cast<const TypedConfigVariable<float>&>(variable).value);
    case ConfigVariableType::Double:
        return vector(static_cast<const TypedConfigVariable<double>&>(variable).value);
    case ConfigVariableType::Bool:
        // The variable's own toString gives the "true" and "false" that the tables use.
        return static_cast<const TypedConfigVariable<bool>&>(variable).toString();
    case ConfigVariableType::String:
        return "[" + static_cast<const TypedConfigVariable<std::string>&>(variable).value + "]";
    case ConfigVariableType::Int2:
    {
        const Int2& v = static_cast<const TypedConfigVariable<Int2>&>(variable).value;
        return vector(v.x, v.y);
    }
    case ConfigVariableType::Float3:
    {
        const Float3& v = static_cast<const TypedConfigVariable<Float3>&>(variable).value;
        return vector(v.x, v.y, v.z);
    }
    case ConfigVariableType::Int3:
    {
        const Int3& v = static_cast<const TypedConfigVariable<Int3>&>(variable).value;
        return vector(v.x, v.y, v.z);
    }
    case ConfigVariableType::Int4:
    {
        const Int4& v = static_cast<const TypedConfigVariable<Int4>&>(variable).value;
        return vector(v.x, v.y, v.z, v.w);
    }
    default:
        return "?";
    }
}

// The text of each setting right after registerSettings; the test checks every setting against
// this table after each case.
const std::map<std::string, std::string> defaults = {
    {"Fullscreen", "false"},
    {"Resolution", "1280x720"},
    {"ReportPath", "[default.json]"},
    {"FilePath", "[vulkan.vzp]"},
    {"DebugLevel", "0"},
    {"InitialFrame", "0"},
    {"LoopCount", "-1"},
    {"Scale", "1"},
    {"Exposure", "0.5"},
    {"Tint", "0x0x0"},
    {"Offset", "0x0x0"},
    {"Rect", "0x0x0x0"},
};

void registerSettings(ConfigVariableStore& store)
{
    store.add<bool>("Fullscreen", false);
    store.add<Int2>("Resolution", Int2{1280, 720});
    store.add<std::string>("ReportPath", "default.json");
    store.add<std::string>("FilePath", "vulkan.vzp");
    store.add<uint32_t>("DebugLevel", 0);
    // DebugLevel is read-only so the tests can show that its value is consumed from the input but
    // never applied.
    store.find("DebugLevel")->readOnly = true;
    store.add<uint32_t>("InitialFrame", 0);
    store.add<int32_t>("LoopCount", -1);
    store.add<float>("Scale", 1.0f);
    store.add<double>("Exposure", 0.5);
    store.add<Float3>("Tint", Float3{});
    store.add<Int3>("Offset", Int3{});
    store.add<Int4>("Rect", Int4{});
}

// Collects what follows the "Unknown ConfigVariable" marker on each log line, in order; a name
// made only of dashes is logged with nothing after the marker and comes back as "".
std::vector<std::string> unknownNamesIn(const std::string& log)
{
    const std::string marker = "[DEBUG] Unknown ConfigVariable with: ";
    std::vector<std::string> names;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            names.push_back(line.substr(at + marker.size()));
    }
    return names;
}

// One table row: changed maps a setting to its expected textOf text; unknown lists, in order, the
// names the parser must log as unknown.
struct Case
{
    const char* what;
    // Either the text of a "config" file or the arguments after the program's path.
    std::optional<std::string> configFile;
    std::vector<std::string> commandLine;
    std::map<std::string, std::string> changed;
    std::vector<std::string> unknown;
};

const std::string program = "./CorvaneGPU_vk";
// Marks a case as coming from the command line rather than a config file, so the tables read
// naturally.
const std::nullopt_t arguments = std::nullopt;

} // namespace

TEST(ConfigArguments, ApplyFileAndCommandLineTokens)
{
    // The command-line cases build an argv whose first entry is the program path; the file cases
    // write the text to a "config" file in one shared folder, overwritten for each case.
    const Case cases[] = {
        // Names: leading '-' of any count, any case.
        {"single dash", arguments, {"-Fullscreen", "true"}, {{"Fullscreen", "true"}}, {}},
        {"double dash, upper-case value", arguments, {"--fullscreen", "TRUE"}, {{"Fullscreen", "true"}}, {}},
        {"only dashes", arguments, {"---", "-"}, {}, {"", ""}},
        {"unknown name, then its value as a name",
         arguments,
         {"NoSuch", "7", "LoopCount", "3"},
         {{"LoopCount", "3"}},
         {"NoSuch", "7"}},
        {"unknown name whose value is a name",
         arguments,
         {"NoSuch", "Fullscreen", "yes-true"},
         {{"Fullscreen", "true"}},
         {"NoSuch"}},
        // Bool: "true" anywhere, any case.
        {"bool with true inside", arguments, {"Fullscreen", "isTrUe!"}, {{"Fullscreen", "true"}}, {}},
        {"bool 1 is false", arguments, {"Fullscreen", "true", "Fullscreen", "1"}, {}, {}},
        // Numbers stop at the first character that cannot continue them; failures leave the value.
        {"int prefix", arguments, {"LoopCount", "12abc"}, {{"LoopCount", "12"}}, {}},
        {"int no hexadecimal", arguments, {"LoopCount", "0x10"}, {{"LoopCount", "0"}}, {}},
        {"int blanks and sign", arguments, {"LoopCount", "  -5"}, {{"LoopCount", "-5"}}, {}},
        {"int smallest", arguments, {"LoopCount", "-2147483648"}, {{"LoopCount", "-2147483648"}}, {}},
        {"int out of range", arguments, {"LoopCount", "2147483648"}, {}, {}},
        {"int no digits",
         arguments,
         {"LoopCount", "many", "Fullscreen", "true"},
         {{"Fullscreen", "true"}},
         {}},
        {"uint minus wraps", arguments, {"InitialFrame", "-1"}, {{"InitialFrame", "4294967295"}}, {}},
        {"uint out of range", arguments, {"InitialFrame", "4294967296"}, {}, {}},
        {"float exponent", arguments, {"Scale", "1.5e2"}, {{"Scale", "150"}}, {}},
        {"float no infinity", arguments, {"Scale", "inf"}, {}, {}},
        {"float out of range", arguments, {"Scale", "1e39"}, {}, {}},
        {"double fraction only", arguments, {"Exposure", "-.25"}, {{"Exposure", "-0.25"}}, {}},
        // Vectors: lowercase 'x' separates; a rejected shape consumes nothing.
        {"int2", arguments, {"Resolution", "1920x1080"}, {{"Resolution", "1920x1080"}}, {}},
        {"int2 without x", arguments, {"Resolution", "1920"}, {}, {"1920"}},
        {"int2 upper-case X", arguments, {"Resolution", "1280X720"}, {}, {"1280X720"}},
        {"int2 empty token", arguments, {"Resolution", ""}, {}, {""}},
        {"int2 missing component", arguments, {"Resolution", "1920x"}, {}, {}},
        {"float3", arguments, {"Tint", "1x2.5x-3"}, {{"Tint", "1x2.5x-3"}}, {}},
        {"int3 x last", arguments, {"Offset", "1x"}, {}, {"1x"}},
        {"int4", arguments, {"Rect", "1x2x3x4"}, {{"Rect", "1x2x3x4"}}, {}},
        {"int4 too few", arguments, {"Rect", "1x2x3"}, {}, {"1x2x3"}},
        // Strings.
        {"name as the last token", arguments, {"ReportPath"}, {{"ReportPath", "[]"}}, {}},
        {"one argument with spaces",
         arguments,
         {"ReportPath", "my results/r.json"},
         {{"ReportPath", "[my results/r.json]"}},
         {}},
        {"quoted single token keeps inner quotes",
         arguments,
         {"ReportPath", "\"a\"b\""},
         {{"ReportPath", "[a\"b]"}},
         {}},
        {"unclosed quote empties and is read as names",
         arguments,
         {"ReportPath", "\"open", "Fullscreen", "true"},
         {{"ReportPath", "[]"}, {"Fullscreen", "true"}},
         {"\"open"}},
        {"read-only keeps its value but consumes",
         arguments,
         {"DebugLevel", "3", "LoopCount", "2"},
         {{"LoopCount", "2"}},
         {}},
        // Path placeholders.
        {"assets placeholder",
         arguments,
         {"FilePath", "${ASSETS_PATH}/vzp/vulkan.vzp"},
         {{"FilePath", "[assets/vzp/vulkan.vzp]"}},
         {}},
        {"text before a placeholder is dropped",
         arguments,
         {"FilePath", "prefix/${INTERNAL_PATH}/x"},
         {{"FilePath", "[output/x]"}},
         {}},
        {"placeholder alone", arguments, {"FilePath", "${ASSETS_PATH}"}, {{"FilePath", "[assets/]"}}, {}},
        {"external placeholder",
         arguments,
         {"FilePath", "${EXTERNAL_PATH}/config"},
         {{"FilePath", "[config]"}},
         {}},
        // The "config" file: comments only where a word starts with "#" or "//".
        {"file comment after a pair", "Fullscreen true # LoopCount 3\n", {}, {{"Fullscreen", "true"}}, {}},
        {"file comment lines",
         "# LoopCount 3\n// LoopCount 4\n  #LoopCount 5\nLoopCount 6 //x 7\n",
         {},
         {{"LoopCount", "6"}},
         {}},
        {"file comment marks inside words", "ReportPath a#b//c", {}, {{"ReportPath", "[a#b//c]"}}, {}},
        {"file name and value on different lines",
         "Resolution\r\n\t800x600\v\fLoopCount\n\n2",
         {},
         {{"Resolution", "800x600"}, {"LoopCount", "2"}},
         {}},
        {"file quoted words joined by one space",
         "ReportPath \"two   words\" LoopCount 1",
         {},
         {{"ReportPath", "[two words]"}, {"LoopCount", "1"}},
         {}},
        {"file quote closes inside a word",
         "ReportPath \"a b c\"rest Fullscreen true",
         {},
         {{"ReportPath", "[a b c]"}, {"Fullscreen", "true"}},
         {}},
        {"file quoted placeholder",
         "FilePath \"${ASSETS_PATH}/my scene.vzp\"",
         {},
         {{"FilePath", "[assets/my scene.vzp]"}},
         {}},
        {"file stops at a NUL byte", "LoopCount 4\nFullscreen\0true"s, {}, {{"LoopCount", "4"}}, {}},
    };

    TemporaryFolder folder;

    for (const Case& c : cases)
    {
        // A fresh store per case, so no value applied by one case is seen by the next.
        ConfigVariableStore store;
        registerSettings(store);
        std::vector<std::string> unknown = c.unknown;
        ::testing::internal::CaptureStdout();
        if (c.configFile)
        {
            // Binary mode writes the text byte for byte, including the "\r\n" and the NUL byte
            // that the file cases depend on.
            std::ofstream(folder.path() / "config", std::ios::binary) << *c.configFile;
            EXPECT_TRUE(loadConfigFile((folder.path() / "config").string(), store));
        }
        else
        {
            std::vector<const char*> argv = {program.c_str()};
            for (const std::string& argument : c.commandLine)
                argv.push_back(argument.c_str());
            EXPECT_TRUE(parseCommandLine(static_cast<int>(argv.size()), argv.data(), store));
        }
        const std::string log = ::testing::internal::GetCapturedStdout();

        // A setting not named in changed must still equal its default: in "int out of range", for
        // instance, LoopCount must stay "-1".
        for (const auto& [name, fallback] : defaults)
        {
            const auto changed = c.changed.find(name);
            EXPECT_EQ(textOf(*store.find(name)), changed == c.changed.end() ? fallback : changed->second)
                << c.what << ": " << name;
        }
        EXPECT_EQ(unknownNamesIn(log), unknown) << c.what;
    }
}

// A value that cannot be read, or none after the last name, leaves the setting and says so at the
// default level, naming the setting, the value given and the value kept; from the "config" file as
// from the command line.
TEST(ConfigArguments, UnreadableOrMissingValuesAreWarnedAboutWithTheValueKept)
{
    // Each token list is applied twice, first as arguments and then as one line of a config file,
    // and both must produce the same warning.
    const struct
    {
        std::vector<std::string> tokens;
        std::string warning;
    } cases[] = {
        {{"Resolution", "banana"}, "Invalid value for ConfigVariable Resolution: banana (keeping 1280x720)"},
        {{"resolution", "160X90"}, "Invalid value for ConfigVariable resolution: 160X90 (keeping 1280x720)"},
        {{"Resolution", "1920x"}, "Invalid value for ConfigVariable Resolution: 1920x (keeping 1280x720)"},
        {{"LoopCount", "x"}, "Invalid value for ConfigVariable LoopCount: x (keeping -1)"},
        {{"Scale", "inf"}, "Invalid value for ConfigVariable Scale: inf (keeping 1)"},
        {{"Offset", "1x"}, "Invalid value for ConfigVariable Offset: 1x (keeping 0x0x0)"},
        {{"Tint", "1x2"}, "Invalid value for ConfigVariable Tint: 1x2 (keeping 0x0x0)"},
        {{"LoopCount"}, "Missing value for ConfigVariable LoopCount (keeping -1)"},
        {{"InitialFrame"}, "Missing value for ConfigVariable InitialFrame (keeping 0)"},
        {{"DebugLevel"}, "Missing value for ConfigVariable DebugLevel (keeping 0)"},
        {{"Scale"}, "Missing value for ConfigVariable Scale (keeping 1)"},
        {{"Exposure"}, "Missing value for ConfigVariable Exposure (keeping 0.5)"},
        {{"fullscreen"}, "Missing value for ConfigVariable fullscreen (keeping false)"},
        {{"Resolution"}, "Missing value for ConfigVariable Resolution (keeping 1280x720)"},
        {{"Tint"}, "Missing value for ConfigVariable Tint (keeping 0x0x0)"},
        {{"Offset"}, "Missing value for ConfigVariable Offset (keeping 0x0x0)"},
        {{"Rect"}, "Missing value for ConfigVariable Rect (keeping 0x0x0x0)"},
    };
    TemporaryFolder folder;
    for (const auto& c : cases)
    {
        for (const bool fromFile : {false, true})
        {
            std::string line;
            for (const std::string& token : c.tokens)
                line += (line.empty() ? "" : " ") + token;
            SCOPED_TRACE(line + (fromFile ? " in the config file" : ""));
            ConfigVariableStore store;
            registerSettings(store);
            ::testing::internal::CaptureStdout();
            if (fromFile)
            {
                std::ofstream(folder.path() / "config") << line << "\n";
                loadConfigFile((folder.path() / "config").string(), store);
            }
            else
            {
                std::vector<const char*> argv = {program.c_str()};
                for (const std::string& token : c.tokens)
                    argv.push_back(token.c_str());
                parseCommandLine(static_cast<int>(argv.size()), argv.data(), store);
            }
            const std::string log = ::testing::internal::GetCapturedStdout();
            // The warning uses the name as it was written ("resolution"), the rejected text, and
            // the kept value in the same form textOf gives.
            EXPECT_NE(log.find("[WARNING] " + c.warning + "\n"), std::string::npos) << log;
            // No setting may change: an unreadable or missing value leaves every default in place.
            for (const auto& [name, fallback] : defaults)
                EXPECT_EQ(textOf(*store.find(name)), fallback) << name;
        }
    }
}

// The program's own path is no setting, even when it is named like one.
TEST(ConfigArguments, ProgramPathIsNotReadAsASetting)
{
    ConfigVariableStore store;
    registerSettings(store);
    // There is no program path here, so "LoopCount" in argv[0] is skipped and "5" is read as an
    // unknown name, leaving LoopCount at -1.
    const char* argv[] = {"LoopCount", "5"};
    ::testing::internal::CaptureStdout();
    parseCommandLine(2, argv, store);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(store.getInt("LoopCount")->value, -1);
    EXPECT_EQ(unknownNamesIn(log), std::vector<std::string>{"5"});
}

// A String with no value, or with a quote that is never closed, becomes empty, and the Warning says so.
TEST(ConfigArguments, StringsWithoutAValueAreEmptiedWithAWarning)
{
    // In the file case the quote spans words, so the unclosed quote starting at "\"my" empties the
    // value and the warning shows only that first word.
    const struct
    {
        std::optional<std::string> configFile;
        std::vector<std::string> commandLine;
        std::string warning;
    } cases[] = {
        {arguments, {"ReportPath"}, "Missing value for ConfigVariable ReportPath (the value is now empty)"},
        {arguments,
         {"FilePath", "\"testscene.vzp"},
         "Invalid value for ConfigVariable FilePath: \"testscene.vzp (its quote is never closed; the "
         "value is now empty)"},
        {"filepath \"my scene.vzp\n",
         {},
         "Invalid value for ConfigVariable filepath: \"my (its quote is never closed; the value is now "
         "empty)"},
    };
    TemporaryFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning);
        ConfigVariableStore store;
        registerSettings(store);
        ::testing::internal::CaptureStdout();
        if (c.configFile)
        {
            std::ofstream(folder.path() / "config") << *c.configFile;
            loadConfigFile((folder.path() / "config").string(), store);
        }
        else
        {
            std::vector<const char*> argv = {program.c_str()};
            for (const std::string& argument : c.commandLine)
                argv.push_back(argument.c_str());
            parseCommandLine(static_cast<int>(argv.size()), argv.data(), store);
        }
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("[WARNING] " + c.warning + "\n"), std::string::npos) << log;
        // The file case writes "filepath" in lower case but the setting is looked up as FilePath;
        // for the command-line cases the first token names the setting.
        EXPECT_EQ(textOf(*store.find(c.commandLine.empty() ? "FilePath" : c.commandLine[0])), "[]");
    }
}

// The "config" file is read only when it is a regular file of at most kLargestConfigFile bytes. A
// missing one is skipped quietly; anything else a user may have put there (a FIFO that would wait
// for a writer for ever, a device that never ends, a folder, a file too large to be settings) is
// skipped with a Warning, and nothing of it is applied.
TEST(ConfigArguments, OnlyARegularConfigFileOfAtMostTheLimitIsApplied)
{
    TemporaryFolder folder;
    const std::filesystem::path config = folder.path() / "config";
    // The valid settings are padded with spaces up to exactly kLargestConfigFile bytes for the
    // largest file that is still read, or one byte more for the file that is rejected; the warning
    // text gives this limit as 1048576.
    const std::string settings = "LoopCount 3 ";
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::string warning; // empty: no output
        int32_t loopCount;
    } cases[] = {
        {"missing", [] {}, "", -1},
        {"a folder", [&] { std::filesystem::create_directory(config); },
         "is a folder, not a regular file; it is not applied", -1},
        {"a FIFO without a writer", [&] { ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); },
         "is a FIFO, not a regular file; it is not applied", -1},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", config); },
         "is a character device, not a regular file; it is not applied", -1},
        {"the largest file read",
         [&] { std::ofstream(config) << settings << std::string(kLargestConfigFile - settings.size(), ' '); },
         "", 3},
        {"one byte more",
         [&]
         { std::ofstream(config) << settings << std::string(kLargestConfigFile + 1 - settings.size(), ' '); },
         "is larger than 1048576 bytes; it is not applied", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left at the path; for the /dev/zero case only the link
        // itself is removed.
        std::filesystem::remove_all(config);
        c.make();
        ConfigVariableStore store;
        registerSettings(store);
        ::testing::internal::CaptureStdout();
        // loadConfigFile returns true in every case, including those where the file is skipped.
        EXPECT_TRUE(loadConfigFile(config.string(), store));
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (c.warning.empty())
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find("[WARNING] The config file " + config.string() + " " + c.warning + "\n"),
                      std::string::npos)
                << log;
        EXPECT_EQ(store.getInt("LoopCount")->value, c.loopCount);
    }
}

// readStringValue returns how many tokens it consumed from the start index, with 0 meaning nothing
// was read; text is checked only when something was. A lone quote opens an empty first word, so
// "\"", "a", "b\"" gives " a b"; a quote that closes inside "b\"c" stops there, and the "c" after
// it is dropped; a quote never closed consumes nothing.
TEST(ConfigArguments, QuotedValueReadsReportTheTokensConsumed)
{
    const struct
    {
        ConfigTokens tokens;
        size_t consumed;
        std::string text;
    } cases[] = {
        {{}, 0, ""},           {{"plain"}, 1, "plain"},         {{"in\"side\""}, 1, "in\"side\""},
        {{"\"\""}, 1, ""},     {{"\"", "a", "b\""}, 3, " a b"}, {{"\"a", "b\"c", "d"}, 2, "a b"},
        {{"\"a", "b"}, 0, ""},
    };
    for (const auto& c : cases)
    {
        std::string text;
        EXPECT_EQ(readStringValue(c.tokens, 0, text), c.consumed);
        if (c.consumed > 0)
        {
            EXPECT_EQ(text, c.text);
        }
    }
}

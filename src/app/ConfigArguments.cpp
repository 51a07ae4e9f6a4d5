#include "app/ConfigArguments.h"

#include "app/Logger.h"
#include "app/Paths.h"
#include "platform/RegularFile.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unistd.h>

namespace
{

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f' || ch == '\n';
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Leading blanks and an optional sign, as the C conversions accept them.
size_t skipBlanksAndSign(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    return i;
}

// Base-10 digits up to the first other character; false when there is none or the value exceeds limit.
bool scanMagnitude(std::string_view text, uint64_t limit, bool& negative, uint64_t& magnitude)
{
    size_t i = skipBlanksAndSign(text, negative);
    const size_t first = i;
    magnitude = 0;
    bool tooLarge = false;
    for (; i < text.size() && isDigit(text[i]); ++i)
    {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        if (magnitude > limit)
        {
            tooLarge = true;
            magnitude = limit; // keep the accumulator bounded; the result is refused anyway
        }
    }
    return i > first && !tooLarge;
}

bool convert(std::string_view text, int32_t& out)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!scanMagnitude(text, uint64_t{1} << 31, negative, magnitude))
        return false;
    if (!negative && magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

bool convert(std::string_view text, uint32_t& out)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!scanMagnitude(text, std::numeric_limits<uint32_t>::max(), negative, magnitude))
        return false;
    // A minus sign wraps around, as the C conversion does: "-1" is 4294967295.
    const uint32_t value = static_cast<uint32_t>(magnitude);
    out = negative ? 0u - value : value;
    return true;
}

// Decimal numbers only (no hexadecimal, no "inf" or "nan"); stops at the first character that
// cannot continue the number, so "1.5x2" reads 1.5.
template <typename Real> bool convertReal(std::string_view text, Real& out)
{
    bool negative = false;
    size_t i = skipBlanksAndSign(text, negative);
    const size_t start = i;
    size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && isDigit(text[e]))
        {
            for (i = e; i < text.size() && isDigit(text[i]); ++i)
            {
            }
        }
    }
    Real value = 0;
    const auto result =
        std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + i)
        return false;
    out = negative ? -value : value;
    return true;
}

bool convert(std::string_view text, float& out)
{
    return convertReal(text, out);
}

bool convert(std::string_view text, double& out)
{
    return convertReal(text, out);
}

std::string numberText(double number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

std::string numberText(long long number)
{
    return std::to_string(number);
}

// The value as a setting is written: a number, "true" or "false", or the components of a vector
// joined by 'x'.
template <typename T> std::string valueText(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_floating_point_v<T>)
        return numberText(static_cast<double>(value));
    else if constexpr (std::is_integral_v<T>)
        return numberText(static_cast<long long>(value));
    else
    {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "x" + std::string.
        std::string text = valueText(value.x);
        text.append("x").append(valueText(value.y));
        if constexpr (requires { value.z; })
            text.append("x").append(valueText(value.z));
        if constexpr (requires { value.w; })
            text.append("x").append(valueText(value.w));
        return text;
    }
}

template <typename T> std::string keptText(const ConfigVariable& variable)
{
    return valueText(static_cast<const TypedConfigVariable<T>&>(variable).value);
}

// A value that cannot be read leaves the setting as it was; the user is told which value stands.
template <typename T>
void reportBadValue(const ConfigVariable& variable, const std::string& name, const std::string& token)
{
    Logger::instance().log(LogLevel::Warning, 2048, "Invalid value for ConfigVariable %s: %s (keeping %s)",
                           name.c_str(), token.c_str(), keptText<T>(variable).c_str());
}

// A name with no value after it (the last token) leaves the setting as it was, as a bad value does.
template <typename T> void reportMissingValue(const ConfigVariable& variable, const std::string& name)
{
    Logger::instance().log(LogLevel::Warning, 2048, "Missing value for ConfigVariable %s (keeping %s)",
                           name.c_str(), keptText<T>(variable).c_str());
}

template <typename T>
size_t parseNumber(ConfigVariable& variable, const std::string& name, const ConfigTokens& tokens,
                   size_t index)
{
    if (index >= tokens.size())
    {
        reportMissingValue<T>(variable, name);
        return 0;
    }
    T value{};
    if (!convert(tokens[index], value))
        reportBadValue<T>(variable, name, tokens[index]);
    else if (!variable.readOnly)
        static_cast<TypedConfigVariable<T>&>(variable).value = value;
    return 1;
}

size_t parseBool(ConfigVariable& variable, const std::string& name, const ConfigTokens& tokens, size_t index)
{
    if (index >= tokens.size())
    {
        reportMissingValue<bool>(variable, name);
        return 0;
    }
    std::string token = tokens[index];
    for (char& ch : token)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!variable.readOnly)
        static_cast<TypedConfigVariable<bool>&>(variable).value = token.find("true") != std::string::npos;
    return 1;
}

// No value, or a quoted one that is never closed, empties the setting; the user is told which.
size_t parseString(ConfigVariable& variable, const std::string& name, const ConfigTokens& tokens,
                   size_t index)
{
    std::string text;
    const size_t consumed = readStringValue(tokens, index, text);
    if (consumed > 0)
        expandPaths(text);
    else
    {
        text.clear();
        const char* outcome = variable.readOnly ? "the value is kept" : "the value is now empty";
        if (index >= tokens.size())
            Logger::instance().log(LogLevel::Warning, 2048, "Missing value for ConfigVariable %s (%s)",
                                   name.c_str(), outcome);
        else
            Logger::instance().log(LogLevel::Warning, 2048,
                                   "Invalid value for ConfigVariable %s: %s (its quote is never closed; %s)",
                                   name.c_str(), tokens[index].c_str(), outcome);
    }
    if (!variable.readOnly)
        static_cast<TypedConfigVariable<std::string>&>(variable).value = std::move(text);
    return consumed;
}

template <typename Component, size_t N> struct VectorOf;
template <> struct VectorOf<int32_t, 2>
{
    using type = Int2;
};
template <> struct VectorOf<float, 2>
{
    using type = Float2;
};
template <> struct VectorOf<int32_t, 3>
{
    using type = Int3;
};
template <> struct VectorOf<float, 3>
{
    using type = Float3;
};
template <> struct VectorOf<int32_t, 4>
{
    using type = Int4;
};
template <> struct VectorOf<float, 4>
{
    using type = Float4;
};

template <typename Component, size_t N>
void store(typename VectorOf<Component, N>::type& vector, const std::array<Component, N>& components)
{
    vector.x = components[0];
    vector.y = components[1];
    if constexpr (N > 2)
        vector.z = components[2];
    if constexpr (N > 3)
        vector.w = components[3];
}

// "1280x720", "1x2x3", "1x2x3x4": components are separated by lowercase 'x' only.
template <typename Component, size_t N>
size_t parseVector(ConfigVariable& variable, const std::string& name, const ConfigTokens& tokens,
                   size_t index)
{
    using Vector = typename VectorOf<Component, N>::type;
    if (index >= tokens.size())
    {
        reportMissingValue<Vector>(variable, name);
        return 0;
    }
    const std::string& token = tokens[index];
    std::array<size_t, N - 1> separators{};
    size_t from = 0;
    bool shaped = true;
    for (size_t k = 0; k < N - 1 && shaped; ++k)
    {
        const size_t at = token.find('x', from);
        shaped = at != std::string::npos;
        separators[k] = at;
        from = at + 1;
    }
    if (shaped && N > 2 && separators[0] + 1 == token.size())
        shaped = false;
    if (!shaped)
    {
        // Not a vector ("banana", "160X90"): nothing is consumed, so the token is read as a name next.
        reportBadValue<Vector>(variable, name, token);
        return 0;
    }

    std::array<Component, N> components{};
    bool valid = convert(std::string_view(token).substr(0, separators[0]), components[0]);
    for (size_t k = 1; k < N && valid; ++k)
        valid = convert(std::string_view(token).substr(separators[k - 1] + 1), components[k]);
    if (!valid)
        reportBadValue<Vector>(variable, name, token);
    else if (!variable.readOnly)
        store<Component, N>(static_cast<TypedConfigVariable<Vector>&>(variable).value, components);
    return 1;
}

size_t parseValue(ConfigVariable& variable, const std::string& name, const ConfigTokens& tokens, size_t index)
{
    switch (variable.type)
    {
    case ConfigVariableType::Int:
        return parseNumber<int32_t>(variable, name, tokens, index);
    case ConfigVariableType::UInt:
        return parseNumber<uint32_t>(variable, name, tokens, index);
    case ConfigVariableType::Float:
        return parseNumber<float>(variable, name, tokens, index);
    case ConfigVariableType::Double:
        return parseNumber<double>(variable, name, tokens, index);
    case ConfigVariableType::Bool:
        return parseBool(variable, name, tokens, index);
    case ConfigVariableType::String:
        return parseString(variable, name, tokens, index);
    case ConfigVariableType::Int2:
        return parseVector<int32_t, 2>(variable, name, tokens, index);
    case ConfigVariableType::Float2:
        return parseVector<float, 2>(variable, name, tokens, index);
    case ConfigVariableType::Int3:
        return parseVector<int32_t, 3>(variable, name, tokens, index);
    case ConfigVariableType::Float3:
        return parseVector<float, 3>(variable, name, tokens, index);
    case ConfigVariableType::Int4:
        return parseVector<int32_t, 4>(variable, name, tokens, index);
    case ConfigVariableType::Float4:
        return parseVector<float, 4>(variable, name, tokens, index);
    }
    return 0;
}

// Text after the placeholder's closing brace and the separator that follows it.
std::string afterPlaceholder(const std::string& text)
{
    const size_t start = text.rfind('}') + 2;
    return start < text.size() ? text.substr(start) : std::string();
}

} // namespace

ConfigTokens splitConfigText(const std::string& text)
{
    ConfigTokens tokens;
    size_t lineStart = 0;
    while (lineStart <= text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        size_t i = lineStart;
        while (i < lineEnd)
        {
            while (i < lineEnd && isBlank(text[i]))
                ++i;
            const size_t wordStart = i;
            while (i < lineEnd && !isBlank(text[i]))
                ++i;
            if (i == wordStart)
                break;
            const std::string_view word(text.data() + wordStart, i - wordStart);
            if (word.starts_with("#") || word.starts_with("//"))
                break;
            tokens.emplace_back(word);
        }
        lineStart = lineEnd + 1;
    }
    return tokens;
}

bool loadConfigFile(const std::string& path, ConfigVariableStore& store)
{
    const platform::OpenedFile file = platform::openRegularFile(path);
    if (file.descriptor < 0)
    {
        // A missing or unreadable file is skipped without a word; one that is no file at all (a FIFO,
        // a device, a folder) is named, as the user surely meant a file there.
        if (file.code == EINVAL)
            Logger::instance().log(LogLevel::Warning, 2048, "The config file %s is %s; it is not applied",
                                   path.c_str(), file.failure.c_str());
        return true;
    }
    // One byte past the limit tells a file that is too large.
    std::string text(kLargestConfigFile + 1, '\0');
    size_t got = 0;
    bool failed = false;
    while (got < text.size())
    {
        const ssize_t n = read(file.descriptor, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            failed = n < 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(file.descriptor);
    if (failed)
        return true;
    if (got > kLargestConfigFile)
    {
        // A part of it could end inside a name or a value: none of it is applied.
        Logger::instance().log(LogLevel::Warning, 2048,
                               "The config file %s is larger than %zu bytes; it is not applied", path.c_str(),
                               kLargestConfigFile);
        return true;
    }
    text.resize(got);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    applyArguments(splitConfigText(text), store);
    return true;
}

bool parseCommandLine(int argc, const char* const* argv, ConfigVariableStore& store)
{
    // argv[0] is the program's path, not a setting: a runner installed under a setting's name must
    // not read its first argument as that setting's value.
    ConfigTokens tokens;
    for (int i = 1; i < argc; ++i)
        tokens.emplace_back(argv[i] ? argv[i] : "");
    return applyArguments(tokens, store);
}

bool applyArguments(const ConfigTokens& tokens, ConfigVariableStore& store)
{
    size_t i = 0;
    while (i < tokens.size())
    {
        // Any number of leading '-' may precede a name; a token of only '-' leaves an empty name.
        const std::string& token = tokens[i];
        const size_t nameStart = token.find_first_not_of('-');
        const std::string name = nameStart == std::string::npos ? std::string() : token.substr(nameStart);
        ConfigVariable* variable = store.find(name);
        if (!variable)
        {
            Logger::instance().log(LogLevel::Debug, 2048, "Unknown ConfigVariable with: %s", name.c_str());
            ++i;
            continue;
        }
        i += parseValue(*variable, name, tokens, i + 1) + 1;
    }
    return true;
}

size_t readStringValue(const ConfigTokens& tokens, size_t index, std::string& out)
{
    if (index >= tokens.size())
        return 0;
    const std::string& first = tokens[index];
    out = first;
    if (first.empty() || first[0] != '"')
        return 1;
    const size_t lastQuote = first.rfind('"');
    if (lastQuote > 0)
    {
        out = first.substr(1, lastQuote - 1);
        return 1;
    }
    out = first.substr(1);
    for (size_t j = index + 1; j < tokens.size(); ++j)
    {
        const size_t quote = tokens[j].find('"');
        out += ' ';
        if (quote != std::string::npos)
        {
            out += tokens[j].substr(0, quote);
            return j - index + 1;
        }
        out += tokens[j];
    }
    return 0;
}

void expandPaths(std::string& text)
{
    if (text.find("${EXTERNAL_PATH}") != std::string::npos)
    {
        text = ts::makeExternalPath(afterPlaceholder(text));
        Logger::instance().log(LogLevel::Debug, 2048, "EXTERNAL=%s", text.c_str());
    }
    if (text.find("${ASSETS_PATH}") != std::string::npos)
    {
        text = ts::makeAssetsPath(afterPlaceholder(text));
        Logger::instance().log(LogLevel::Debug, 2048, "ASSETS=%s", text.c_str());
    }
    if (text.find("${INTERNAL_PATH}") != std::string::npos)
    {
        text = ts::makeInternalPath(afterPlaceholder(text));
        Logger::instance().log(LogLevel::Debug, 2048, "INTERNAL=%s", text.c_str());
    }
}

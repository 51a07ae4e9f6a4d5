/*
 * Serializes a Value to one line of text by walking it recursively and appending to a single
 * output string. Numbers go through snprintf, so integers print whole and doubles print with 17
 * significant digits, which is enough to read the same double back. Strings are escaped by
 * writeString, which passes all other bytes, UTF-8 included, through unchanged. Object keys come
 * out in the map's own order, which is sorted for this Value type.
 */
#include "json/Json.h"
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace json
{

namespace
{

void writeString(const std::string& text, std::string& out)
{
    out += '"';
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '"')
            out += "\\\"";
        else if (ch == '\b')
            out += "\\b";
        else if (ch == '\f')
            out += "\\f";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '\t')
            out += "\\t";
        else if (ch <= 0x1f)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
            out += escaped;
        }
        else if (ch == 0xe2 && i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xa9))
        {
            // U+2028 and U+2029 end lines in JavaScript; escape them so the text stays one line there.
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else
            out += static_cast<char>(ch);
    }
    out += '"';
}

void writeValue(const Value& value, std::string& out)
{
    // 40 bytes hold any 64-bit integer and any %.17g double, such as the 24 characters of
    // -1.2345678901234567e-308.
    char number[40];
    switch (value.type())
    {
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Value::value_t::number_integer:
        std::snprintf(number, sizeof number, "%" PRId64, value.get<int64_t>());
        out += number;
        break;
    case Value::value_t::number_unsigned:
        std::snprintf(number, sizeof number, "%" PRIu64, value.get<uint64_t>());
        out += number;
        break;
    case Value::value_t::number_float:
    {
        const double real = value.get<double>();
        if (std::isfinite(real))
        {
            std::snprintf(number, sizeof number, "%.17g", real);
            out += number;
        }
        else
            out += "null";
        break;
    }
    case Value::value_t::string:
        writeString(value.get_ref<const std::string&>(), out);
        break;
    case Value::value_t::array:
    {
        out += '[';
        bool first = true;
        for (const Value& element : value.get_ref<const Value::array_t&>())
        {
            if (!first)
                out += ", ";
            first = false;
            writeValue(element, out);
        }
        out += ']';
        break;
    }
    case Value::value_t::object:
    {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.get_ref<const Value::object_t&>())
        {
            if (!first)
                out += ", ";
            first = false;
            writeString(key, out);
            out += ": ";
            writeValue(element, out);
        }
        out += '}';
        break;
    }
    default: // null, discarded and binary values have no text of their own
        out += "null";
        break;
    }
}

} // namespace

std::string write(const Value& value)
{
    std::string out;
    writeValue(value, out);
    return out;
}

} // namespace json

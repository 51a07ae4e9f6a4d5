/*
 * Implements the lenient accessors of Json.h: each one checks the value's type and returns either
 * the content or a neutral default. The references returned for missing members and items point at
 * static empty values in this file. They stay valid for the whole run, so member and item calls
 * can be chained without checks.
 */
#include "json/Json.h"
#include <cmath>
#include <limits>

namespace json
{

namespace
{

const Value nullValue;
const Value::array_t emptyArray;
const Value::object_t emptyObject;

} // namespace

int64_t asInt(const Value& value)
{
    switch (value.type())
    {
    case Value::value_t::number_integer:
        return value.get<int64_t>();
    // Unsigned values above INT64_MAX clamp to INT64_MAX instead of wrapping to a negative number.
    case Value::value_t::number_unsigned:
    {
        const uint64_t number = value.get<uint64_t>();
        return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(number);
    }
    case Value::value_t::number_float:
    {
        // Out-of-range doubles would make the conversion undefined: clamp them.
        const double number = value.get<double>();
        if (std::isnan(number))
            return 0;
        // 9223372036854775808.0 is 2^63, the first double above INT64_MAX, so anything at or above
        // it clamps. -2^63 itself still converts exactly on the last line.
        if (number >= 9223372036854775808.0)
            return std::numeric_limits<int64_t>::max();
        if (number < -9223372036854775808.0)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(number);
    }
    default:
        return 0;
    }
}

double asDouble(const Value& value)
{
    return value.is_number() ? value.get<double>() : 0.0;
}

bool asBool(const Value& value)
{
    return value.is_boolean() ? value.get<bool>() : false;
}

std::string asString(const Value& value)
{
    return value.is_string() ? value.get_ref<const std::string&>() : std::string();
}

const Value::array_t& asArray(const Value& value)
{
    return value.is_array() ? value.get_ref<const Value::array_t&>() : emptyArray;
}

const Value::object_t& asObject(const Value& value)
{
    return value.is_object() ? value.get_ref<const Value::object_t&>() : emptyObject;
}

const Value& member(const Value& object, std::string_view key)
{
    if (!object.is_object())
        return nullValue;
    const Value::object_t& members = object.get_ref<const Value::object_t&>();
    // find leaves the object untouched, and a missing key gives the shared null value.
    const auto found = members.find(std::string(key));
    return found == members.end() ? nullValue : found->second;
}

const Value& item(const Value& array, size_t index)
{
    if (!array.is_array() || index >= array.size())
        return nullValue;
    return array[index];
}

} // namespace json

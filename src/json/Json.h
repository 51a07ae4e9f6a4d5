#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace json
{

// Objects keep their keys sorted in byte order.
using Value = nlohmann::json;

// Lenient reads: a missing or mistyped value reads as 0, 0.0, false, "" or empty; they never throw.
int64_t asInt(const Value& value);
double asDouble(const Value& value);
bool asBool(const Value& value);
std::string asString(const Value& value);
const Value::array_t& asArray(const Value& value);
const Value::object_t& asObject(const Value& value);

// The member or item, or a null value when it is missing or the container has another type.
const Value& member(const Value& object, std::string_view key);
const Value& item(const Value& array, size_t index);

// Invalid text gives a null value and, when error is given, a description of the fault.
Value parse(std::string_view text, std::string* error);

// One line: keys in ascending byte order, ": " and ", " separators, integers whole, other numbers as
// %.17g, non-finite numbers as null.
std::string write(const Value& value);

} // namespace json

/*
 * Wraps nlohmann's parser so that bad input gives a null value and an error message instead of an
 * exception. A parser callback refuses any object or array opened at depth 200 or more by throwing
 * TooDeep, and the same catch turns that into the error text.
 */
#include "json/Json.h"
#include <stdexcept>

namespace json
{

namespace
{

// Readers and the writer recurse; deeper documents are refused rather than risking the stack.
constexpr int maximumDepth = 200;

struct TooDeep : std::runtime_error
{
    TooDeep() : std::runtime_error("exceeded maximum nesting depth") {}
};

} // namespace

Value parse(std::string_view text, std::string* error)
{
    const auto limitDepth = [](int depth, Value::parse_event_t event, Value&)
    {
        if (depth >= maximumDepth &&
            (event == Value::parse_event_t::object_start || event == Value::parse_event_t::array_start))
            throw TooDeep();
        // Returning true keeps every value, so the callback only limits depth.
        return true;
    };
    try
    {
        Value value = Value::parse(text.begin(), text.end(), limitDepth);
        if (error)
            error->clear();
        return value;
    }
    catch (const std::exception& fault)
    {
        if (error)
            *error = fault.what();
        return Value();
    }
}

} // namespace json

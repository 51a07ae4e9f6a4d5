/*
 * Text forms of three value types: Int2 as x, the letter x, then y; bool as true or false; a
 * string unchanged.
 */
#include "app/ConfigVariable.h"

template <> std::string TypedConfigVariable<Int2>::toString() const
{
    return std::to_string(value.x) + "x" + std::to_string(value.y);
}

template <> std::string TypedConfigVariable<bool>::toString() const
{
    return value ? "true" : "false";
}

template <> std::string TypedConfigVariable<std::string>::toString() const
{
    return value;
}

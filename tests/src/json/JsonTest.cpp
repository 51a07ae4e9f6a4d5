/*
 * Tests json::write, json::parse and the tolerant accessors on json::Value. The writer cases fix
 * the canonical text: 64-bit integers written in full, doubles at 17 significant digits,
 * non-finite numbers as null, a space after each comma and colon, object keys in ascending byte
 * order, and the escapes strings need. The parse cases check that parsed text writes back in that
 * form, that bad text gives null together with an error message, and that nesting is refused
 * beyond a depth limit. The accessor cases check that member, item and the as-functions give empty
 * or zero results for missing or mistyped values instead of failing.
 */
#include "json/Json.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using json::Value;

TEST(JsonWrite, MatchesHandWrittenTexts)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        Value value;
        const char* expected;
    } cases[] = {
        {Value(), "null"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(0), "0"},
        {Value(-17), "-17"},
        {Value(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Value(int64_t{9007199254740993}), "9007199254740993"},
        {Value(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Value(1.0), "1"},
        {Value(0.1), "0.10000000000000001"},
        {Value(-2.5e-300), "-2.5e-300"},
        {Value(1.0 / 3.0), "0.33333333333333331"},
        {Value(1e21), "1e+21"},
        {Value(infinity), "null"},
        {Value(-infinity), "null"},
        {Value(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Value::array(), "[]"},
        {Value::object(), "{}"},
        {Value::array({1, "two", nullptr, Value::array({3.5})}), "[1, \"two\", null, [3.5]]"},
        // Keys in ascending byte order: upper case before lower case, "a" before "aa", UTF-8 last.
        {Value{{"b", 1}, {"a", 2}, {"B", 3}, {"aa", 4}, {"\xc3\xa9", 5}},
         "{\"B\": 3, \"a\": 2, \"aa\": 4, \"b\": 1, \"\xc3\xa9\": 5}"},
        {Value{{"frames", Value::array({16.5, 17})}, {"result", Value{{"score", 60}}}},
         "{\"frames\": [16.5, 17], \"result\": {\"score\": 60}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::write(c.value), c.expected);
}

TEST(JsonWrite, EscapesStrings)
{
    const struct
    {
        std::string text;
        const char* expected;
    } cases[] = {
        {"plain", "\"plain\""},
        {"quote\" back\\slash /", "\"quote\\\" back\\\\slash /\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"\x7f \xc3\xa9", "\"\x7f \xc3\xa9\""},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "\"line\\u2028para\\u2029\""},
        // A cut-off sequence at the end is copied as it stands.
        {"cut\xe2\x80", "\"cut\xe2\x80\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::write(Value(c.text)), c.expected);
    // Object keys are escaped the same way as string values.
    EXPECT_EQ(json::write(Value{{"a\"b", "\n"}}), "{\"a\\\"b\": \"\\n\"}");
}

TEST(JsonWrite, ParsedTextWritesBackInCanonicalForm)
{
    std::string error;
    const Value value =
        json::parse(R"( { "z" : [ 1 , 2.0 , -3 ] , "a" : { "y" : true , "x" : null } } )", &error);
    EXPECT_TRUE(error.empty()) << error;
    // Whitespace is dropped, keys are sorted and 2.0 is written as 2.
    EXPECT_EQ(json::write(value), R"({"a": {"x": null, "y": true}, "z": [1, 2, -3]})");
}

TEST(JsonParse, InvalidTextGivesNullAndAnError)
{
    // Each text fails for its own reason: empty input, an unclosed object, a trailing comma, a
    // missing colon, a cut-off literal, two values, the non-JSON NaN, single quotes and an unknown
    // escape.
    for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2", "NaN", "{'a': 1}", "\"\\x\""})
    {
        std::string error;
        const Value value = json::parse(text, &error);
        EXPECT_TRUE(value.is_null()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A null error pointer is allowed; the result is still null.
    EXPECT_TRUE(json::parse("[", nullptr).is_null());
}

TEST(JsonParse, RefusesDeepNestingButAcceptsOrdinaryDepth)
{
    std::string error;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(json::parse(deep, &error).is_null());
    EXPECT_NE(error.find("depth"), std::string::npos) << error;
    // The limit lies between 200 and 201 levels: 201 is refused here, 200 is accepted below.
    EXPECT_TRUE(json::parse(std::string(201, '[') + std::string(201, ']'), &error).is_null());

    const std::string ordinary = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(json::parse(ordinary, &error).is_array());
    // error still held the earlier depth message, so its being empty shows that a successful parse
    // clears it.
    EXPECT_TRUE(error.empty()) << error;
}

TEST(JsonRead, MissingOrMistypedValuesReadAsEmpty)
{
    const Value document = json::parse(
        R"({"int": 7, "big": 18446744073709551615, "real": 2.75, "huge": 1e300, "flag": true,
            "text": "hi", "list": [10, "x"], "object": {"k": 1}})",
        nullptr);

    EXPECT_EQ(json::asInt(json::member(document, "int")), 7);
    // The real 2.75 is cut to 2, and values beyond the int64 range, such as uint64 max or 1e300,
    // clamp to int64 max.
    EXPECT_EQ(json::asInt(json::member(document, "real")), 2);
    EXPECT_EQ(json::asInt(json::member(document, "big")), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(json::asInt(json::member(document, "huge")), std::numeric_limits<int64_t>::max());
    EXPECT_DOUBLE_EQ(json::asDouble(json::member(document, "int")), 7.0);
    EXPECT_DOUBLE_EQ(json::asDouble(json::member(document, "real")), 2.75);
    EXPECT_TRUE(json::asBool(json::member(document, "flag")));
    EXPECT_EQ(json::asString(json::member(document, "text")), "hi");
    EXPECT_EQ(json::asArray(json::member(document, "list")).size(), 2u);
    EXPECT_EQ(json::asObject(json::member(document, "object")).size(), 1u);
    EXPECT_EQ(json::asInt(json::item(json::member(document, "list"), 0)), 10);
    EXPECT_EQ(json::asString(json::item(json::member(document, "list"), 1)), "x");

    // Mistyped, missing, out of range, or reached through a non-container.
    const Value& text = json::member(document, "text");
    EXPECT_EQ(json::asInt(text), 0);
    EXPECT_EQ(json::asDouble(text), 0.0);
    // No coercion between kinds: a number is neither true nor a string.
    EXPECT_FALSE(json::asBool(json::member(document, "int")));
    EXPECT_EQ(json::asString(json::member(document, "int")), "");
    EXPECT_TRUE(json::asArray(json::member(document, "object")).empty());
    EXPECT_TRUE(json::asObject(json::member(document, "list")).empty());
    EXPECT_TRUE(json::member(document, "absent").is_null());
    EXPECT_TRUE(json::member(json::member(document, "absent"), "deeper").is_null());
    // member on an array and item on an object both give null, as does an index past the end.
    EXPECT_TRUE(json::member(json::member(document, "list"), "0").is_null());
    EXPECT_TRUE(json::item(json::member(document, "list"), 2).is_null());
    EXPECT_TRUE(json::item(document, 0).is_null());
}

#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// Type codes are fixed: the argument readers dispatch on them. 7 is unused.
enum class ConfigVariableType : uint64_t
{
    Int = 1,
    UInt = 2,
    Float = 3,
    Double = 4,
    Bool = 5,
    String = 6,
    Int2 = 8,
    Float2 = 9,
    Int3 = 10,
    Float3 = 11,
    Int4 = 12,
    Float4 = 13
};

struct Int2
{
    int32_t x = 0, y = 0;
};
struct Float2
{
    float x = 0.0f, y = 0.0f;
};
struct Int3
{
    int32_t x = 0, y = 0, z = 0;
};
struct Float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Int4
{
    int32_t x = 0, y = 0, z = 0, w = 0;
};
struct Float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// One named setting (the store keeps the name); its type never changes.
class ConfigVariable
{
public:
    virtual ~ConfigVariable() = default;

    ConfigVariableType type;
    // A read-only variable keeps its value whatever the "config" file or the command line say.
    bool readOnly;

protected:
    ConfigVariable(ConfigVariableType type, bool readOnly) : type(type), readOnly(readOnly) {}
};

template <typename T> struct ConfigVariableTypeOf;
template <> struct ConfigVariableTypeOf<int32_t> : std::integral_constant<ConfigVariableType, ConfigVariableType::Int> {};
template <> struct ConfigVariableTypeOf<uint32_t> : std::integral_constant<ConfigVariableType, ConfigVariableType::UInt> {};
template <> struct ConfigVariableTypeOf<float> : std::integral_constant<ConfigVariableType, ConfigVariableType::Float> {};
template <> struct ConfigVariableTypeOf<double> : std::integral_constant<ConfigVariableType, ConfigVariableType::Double> {};
template <> struct ConfigVariableTypeOf<bool> : std::integral_constant<ConfigVariableType, ConfigVariableType::Bool> {};
template <> struct ConfigVariableTypeOf<std::string> : std::integral_constant<ConfigVariableType, ConfigVariableType::String> {};
template <> struct ConfigVariableTypeOf<Int2> : std::integral_constant<ConfigVariableType, ConfigVariableType::Int2> {};
template <> struct ConfigVariableTypeOf<Float2> : std::integral_constant<ConfigVariableType, ConfigVariableType::Float2> {};
template <> struct ConfigVariableTypeOf<Int3> : std::integral_constant<ConfigVariableType, ConfigVariableType::Int3> {};
template <> struct ConfigVariableTypeOf<Float3> : std::integral_constant<ConfigVariableType, ConfigVariableType::Float3> {};
template <> struct ConfigVariableTypeOf<Int4> : std::integral_constant<ConfigVariableType, ConfigVariableType::Int4> {};
template <> struct ConfigVariableTypeOf<Float4> : std::integral_constant<ConfigVariableType, ConfigVariableType::Float4> {};

template <typename T> class TypedConfigVariable : public ConfigVariable
{
public:
    TypedConfigVariable(bool readOnly, T value)
        : ConfigVariable(ConfigVariableTypeOf<T>::value, readOnly), value(std::move(value))
    {
    }

    // The value's text as the result file shows it (Int2 "1280x720", Bool "true"/"false", String as is).
    std::string toString() const;

    T value;
};

template <> std::string TypedConfigVariable<Int2>::toString() const;
template <> std::string TypedConfigVariable<bool>::toString() const;
template <> std::string TypedConfigVariable<std::string>::toString() const;

#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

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

// The type code of each value type a variable can hold.
template <typename T> constexpr ConfigVariableType configVariableTypeOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return ConfigVariableType::Int;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return ConfigVariableType::UInt;
    else if constexpr (std::is_same_v<T, float>)
        return ConfigVariableType::Float;
    else if constexpr (std::is_same_v<T, double>)
        return ConfigVariableType::Double;
    else if constexpr (std::is_same_v<T, bool>)
        return ConfigVariableType::Bool;
    else if constexpr (std::is_same_v<T, std::string>)
        return ConfigVariableType::String;
    else if constexpr (std::is_same_v<T, Int2>)
        return ConfigVariableType::Int2;
    else if constexpr (std::is_same_v<T, Float2>)
        return ConfigVariableType::Float2;
    else if constexpr (std::is_same_v<T, Int3>)
        return ConfigVariableType::Int3;
    else if constexpr (std::is_same_v<T, Float3>)
        return ConfigVariableType::Float3;
    else if constexpr (std::is_same_v<T, Int4>)
        return ConfigVariableType::Int4;
    else if constexpr (std::is_same_v<T, Float4>)
        return ConfigVariableType::Float4;
    else
        static_assert(sizeof(T) == 0, "no setting type holds values of this type");
}

template <typename T> class TypedConfigVariable : public ConfigVariable
{
  public:
    TypedConfigVariable(bool readOnly, T value)
        : ConfigVariable(configVariableTypeOf<T>(), readOnly), value(std::move(value))
    {
    }

    // The value's text as the result file shows it (Int2 "1280x720", Bool "true"/"false", String as is).
    std::string toString() const;

    T value;
};

template <> std::string TypedConfigVariable<Int2>::toString() const;
template <> std::string TypedConfigVariable<bool>::toString() const;
template <> std::string TypedConfigVariable<std::string>::toString() const;

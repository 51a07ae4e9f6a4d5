#pragma once

#include "app/ConfigVariable.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// The process's settings by case-insensitive name. No lock: it is filled and changed on the main
// thread before the first frame. Replacing a variable destroys the old one, so pointers obtained
// before a replacement must not be kept.
class ConfigVariableStore
{
  public:
    ConfigVariableStore();
    ConfigVariableStore(const ConfigVariableStore&) = delete;
    ConfigVariableStore& operator=(const ConfigVariableStore&) = delete;

    static ConfigVariableStore& instance();

    ConfigVariable* find(std::string_view name) const;

    // Stores the variable under the name, destroying one stored before (read-only or not).
    ConfigVariable* insert(std::string_view name, std::unique_ptr<ConfigVariable> variable);

    template <typename T>
    TypedConfigVariable<T>* add(const char* name, std::unique_ptr<TypedConfigVariable<T>> variable)
    {
        TypedConfigVariable<T>* added = variable.get();
        insert(name, std::move(variable));
        return added;
    }

    // Registers a new writable variable with the value.
    template <typename T> TypedConfigVariable<T>* add(const char* name, T value)
    {
        return add<T>(name, std::make_unique<TypedConfigVariable<T>>(false, std::move(value)));
    }

    // The variable, or null when the name is unknown or the variable has another type.
    template <typename T> TypedConfigVariable<T>* get(std::string_view name) const
    {
        ConfigVariable* variable = find(name);
        return variable && variable->type == configVariableTypeOf<T>()
                   ? static_cast<TypedConfigVariable<T>*>(variable)
                   : nullptr;
    }

    // The variable's value, or the fallback when the name is unknown or the variable has another type.
    template <typename T> T valueOr(std::string_view name, T fallback) const
    {
        const TypedConfigVariable<T>* variable = get<T>(name);
        return variable ? variable->value : std::move(fallback);
    }

    TypedConfigVariable<int32_t>* getInt(const char* name) const { return get<int32_t>(name); }
    TypedConfigVariable<uint32_t>* getUInt(const char* name) const { return get<uint32_t>(name); }
    TypedConfigVariable<bool>* getBool(const char* name) const { return get<bool>(name); }
    TypedConfigVariable<std::string>* getString(const char* name) const { return get<std::string>(name); }
    TypedConfigVariable<Int2>* getInt2(const char* name) const { return get<Int2>(name); }

    void clear();

  private:
    std::unordered_map<std::string, std::unique_ptr<ConfigVariable>> variables;
};

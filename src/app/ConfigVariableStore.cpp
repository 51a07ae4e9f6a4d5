/*
 * Settings live in a map keyed by the lowercased name, so any spelling of a name reaches one
 * entry; the shared store is built empty on first use.
 */
#include "app/ConfigVariableStore.h"

#include <cctype>

namespace
{

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 valid input for
// tolower.
std::string foldName(std::string_view name)
{
    std::string folded(name);
    for (char& ch : folded)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return folded;
}

} // namespace

ConfigVariableStore::ConfigVariableStore()
{
    clear();
}

ConfigVariableStore& ConfigVariableStore::instance()
{
    static ConfigVariableStore store;
    return store;
}

ConfigVariable* ConfigVariableStore::find(std::string_view name) const
{
    const auto found = variables.find(foldName(name));
    return found == variables.end() ? nullptr : found->second.get();
}

ConfigVariable* ConfigVariableStore::insert(std::string_view name, std::unique_ptr<ConfigVariable> variable)
{
    // operator[] makes an empty slot for a new name; the assignment destroys any variable held
    // before.
    std::unique_ptr<ConfigVariable>& slot = variables[foldName(name)];
    slot = std::move(variable);
    return slot.get();
}

void ConfigVariableStore::clear()
{
    variables.clear();
}

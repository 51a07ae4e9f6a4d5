/*
 * Gives each render-set name an id, numbering new names from 0 in the order they are first seen; a
 * name keeps its id for the life of the process.
 */
#include "ResourceRegistry.h"

#include <string>
#include <unordered_map>

namespace ts
{

namespace
{
struct RenderSetNameTable
{
    std::unordered_map<std::string, uint64_t> ids;
    uint64_t nextId = 0;
};
} // namespace

uint64_t ResourceRegistry::getRenderSetId(const char* name)
{
    static RenderSetNameTable table;
    // try_emplace keeps an existing name's id, and only a new name advances the counter.
    auto [it, added] = table.ids.try_emplace(name, table.nextId);
    if (added)
        ++table.nextId;
    return it->second;
}

} // namespace ts

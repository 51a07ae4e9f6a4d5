/*
 * Maps a bare file name to a path relative to the working directory: unchanged, under assets/, or
 * under output/.
 */
#include "app/Paths.h"

namespace ts
{

std::string makeExternalPath(const std::string& name)
{
    return name;
}

std::string makeAssetsPath(const std::string& name)
{
    return "assets/" + name;
}

std::string makeInternalPath(const std::string& name)
{
    return "output/" + name;
}

} // namespace ts

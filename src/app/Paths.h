#pragma once

#include <string>

namespace ts
{

// File names relative to the working directory: as given, under "assets/", under "output/".
std::string makeExternalPath(const std::string& name);
std::string makeAssetsPath(const std::string& name);
std::string makeInternalPath(const std::string& name);

} // namespace ts

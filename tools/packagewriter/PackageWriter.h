#pragma once

// Writes scene packages. The only writer of packages in the project: the benchmark's content and the
// test fixtures are made with it, from the same record definitions the reader uses.

#include "loader/AssetPackage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts
{

// Lays the package out as header, then sections 0 to 15 in index order (so the meshes follow the
// vertex layouts directly). Every blockSize and every count that mirrors a list (attributeCount,
// codeSize, stageCount, bindingCount, valueCount, bindingRefCount, materialCount, childCount,
// eventCount, key and clip counts, frameCount, changeCount) is taken from the lists; the other header
// fields are written as given. The flags word is the package header's.
std::vector<uint8_t> writePackage(const AssetPackage& package);

// writePackage into a file, replaced only once it has been written whole.
bool writePackageFile(const AssetPackage& package, const std::string& path, std::string* error);

} // namespace ts

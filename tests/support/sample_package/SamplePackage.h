#pragma once

// A small package that uses every section and every kind of reference, and helpers to break it.

#include "loader/AssetPackage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testpkg
{

ts::AssetPackage samplePackage();

// The package's bytes with a u32 replaced at an absolute position.
void patchU32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t value);
// Where section `section` begins in the written bytes.
uint64_t sectionOffset(const std::vector<uint8_t>& bytes, ts::PackageSection section);

} // namespace testpkg

#pragma once

// Compares what a package says of each effect (its descriptor bindings and vertex layout) with what
// the effect's SPIR-V declares: the pipelines are made from the package's side, and a device trusts
// them to hold every binding and vertex input the shaders read. Package builders fail on a mismatch,
// the package reader refuses one.

#include <cstddef>
#include <string>
#include <vector>

namespace ts
{
struct AssetPackage;

// One line per mismatch, naming the effect: a binding the shaders declare that the effect lacks
// (or has with another type, array size or too few stages), a binding no shader declares, a vertex
// input outside the layout or of another width, a shader that is no readable SPIR-V. Empty for a
// package whose effects all agree with their shaders.
std::vector<std::string> checkEffectLayouts(const AssetPackage& package);
// The same for one effect (an index into package.effects).
std::vector<std::string> checkEffectLayout(const AssetPackage& package, size_t effect);

// The effect as error lines name it: its name in quotes, or #<index> when it names no string of the
// package. The name ends at its first NUL, so that a line printed through %s keeps what follows it.
std::string effectName(const AssetPackage& package, size_t effect);

} // namespace ts

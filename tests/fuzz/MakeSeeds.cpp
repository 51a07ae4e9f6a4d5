// Writes the small seed packages of the package-load fuzz target into the folder given: the sample
// package that uses every section, the same without its textures, and the least a package holds.

#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: package_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];

    ts::AssetPackage sample = testpkg::samplePackage();
    ts::AssetPackage withoutTextures = sample;
    withoutTextures.textures.clear();
    withoutTextures.layeredTextures.clear();
    // A package holds a timeline of at least one frame; nothing else is required.
    ts::AssetPackage least;
    least.scene.timeline.resize(1);
    least.scene.animationFrames.resize(1);

    const std::pair<const char*, const ts::AssetPackage*> seeds[] = {
        {"sample.vzp", &sample}, {"sample_without_textures.vzp", &withoutTextures}, {"least.vzp", &least}};
    for (const auto& [name, package] : seeds)
    {
        std::string error;
        if (!ts::writePackageFile(*package, folder + "/" + name, &error))
        {
            std::fprintf(stderr, "package_fuzz_seeds: %s: %s\n", name, error.c_str());
            return 1;
        }
    }
    return 0;
}

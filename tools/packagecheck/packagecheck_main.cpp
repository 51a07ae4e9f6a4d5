// packagecheck: prints a scene package's sections and checks the whole package.
// Exit code 0 for a sound package, 1 for a broken one, 2 for a usage or file error.

#include "loader/PackageReader.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace
{

// Counts the decoded items of one section, as far as readAll filled the package, for the table's
// entries column. Scene sections count from package.scene, and NodeAnimations counts clips, not
// frames.
size_t entryCount(const ts::AssetPackage& package, ts::PackageSection section)
{
    using ts::PackageSection;
    const ts::PackageScene& scene = package.scene;
    switch (section)
    {
    case PackageSection::Textures:
        return package.textures.size();
    case PackageSection::LayeredTextures:
        return package.layeredTextures.size();
    case PackageSection::Shaders:
        return package.shaders.size();
    case PackageSection::VertexLayouts:
        return package.vertexLayouts.size();
    case PackageSection::Meshes:
        return package.meshes.size();
    case PackageSection::Effects:
        return package.effects.size();
    case PackageSection::MaterialBindings:
        return package.materialBindings.size();
    case PackageSection::Materials:
        return package.materials.size();
    case PackageSection::Samplers:
        return package.samplers.size();
    case PackageSection::NameLinks:
        return package.nameLinks.size();
    case PackageSection::SceneNodes:
        return scene.nodes.size();
    case PackageSection::Cameras:
        return scene.cameras.size();
    case PackageSection::Lights:
        return scene.lights.size();
    case PackageSection::Timeline:
        return scene.timeline.size();
    case PackageSection::NodeAnimations:
        return scene.clips.size();
    case PackageSection::Strings:
        return package.strings.size();
    }
    // Reached only for a section value that none of the cases names.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: packagecheck <package.vzp>\n");
        return 2;
    }
    std::ifstream stream(argv[1], std::ios::binary);
    if (!stream)
    {
        std::fprintf(stderr, "Error: cannot open %s\n", argv[1]);
        return 2;
    }
    ts::PackageReader reader(stream);
    ts::AssetPackage package;
    // The result is held back until after the table, so a broken package still shows its section
    // layout.
    const bool sound = reader.readAll(package);
    // A file shorter than the header has no section table to print; for such a file only the error
    // follows.
    if (reader.fileSize() >= ts::PackageHeader::kSize)
    {
        const ts::PackageHeader& header = reader.header();
        std::printf("%s: %" PRIu64 " bytes, flags %" PRIu64 "\n", argv[1], reader.fileSize(), header.flags);
        std::printf("%-3s %-17s %12s %12s %8s\n", "#", "section", "offset", "size", "entries");
        // One row per section index from 0 to kPackageSectionCount − 1, each index cast back to
        // PackageSection to get its name and entry count.
        for (uint32_t i = 0; i < ts::kPackageSectionCount; ++i)
        {
            const auto section = static_cast<ts::PackageSection>(i);
            std::printf("%-3u %-17s %12" PRIu64 " %12" PRIu64 " %8zu\n", i, ts::packageSectionName(section),
                        header.sections[i].offset, header.sections[i].size, entryCount(package, section));
        }
    }
    // A broken package exits 1 after its table has been printed, with the reader's described error
    // on stderr.
    if (!sound)
    {
        std::fprintf(stderr, "Error: %s: %s\n", argv[1], reader.error().describe().c_str());
        return 1;
    }
    const ts::PackageScene& scene = package.scene;
    // topLevelStart is printed less one, so the stored 1 of a scene whose nodes are all top level
    // reads as node 0. A stored 0 also prints 0.
    std::printf("scene: %zu nodes (top level from node %u), %zu cameras, %zu lights, %zu timeline frames, "
                "%zu clips over %d frames\n",
                scene.nodes.size(), scene.topLevelStart > 0 ? scene.topLevelStart - 1 : 0,
                scene.cameras.size(), scene.lights.size(), scene.timeline.size(), scene.clips.size(),
                scene.animationHeader.frameCount);
    std::printf("OK\n");
    return 0;
}

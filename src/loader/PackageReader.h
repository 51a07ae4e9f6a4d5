#pragma once

// Reads a scene package into plain records and checks it completely: every block against its fixed
// part, its section's end and the file's size, every count before anything is allocated for it, and
// every index against the list it names. A package is outside input; nothing it holds is trusted.

#include "loader/AssetPackage.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ts
{

// Where a package broke and why.
struct PackageError
{
    std::optional<PackageSection> section; // none: the header or the file as a whole
    const char* part = "block";            // what `index` counts: block, entry, clip, frame, ...
    int64_t index = -1;                    // -1: the section as a whole
    uint64_t offset = 0;                   // file position of the block (or the section)
    std::string message;

    // "section 4 (Meshes), block 2 at byte 1234: ..." or "header: ...".
    std::string describe() const;
};

class PackageReader
{
  public:
    explicit PackageReader(std::istream& stream);

    // The header, checked against the file's size (also done by the reads below when needed).
    bool readHeader();
    // Sections 0 to 9 and 15, with all references between them; every SPIR-V module is valid for
    // Vulkan 1.0 and every effect lists what its shaders declare.
    bool readResources(AssetPackage& package);
    // Sections 10 to 14; their references to strings, meshes and materials are checked against the
    // lists readResources filled in. A package without a timeline (no frames in section 14) fails.
    bool readScene(AssetPackage& package);
    // Header, resources and scene.
    bool readAll(AssetPackage& package);

    const PackageHeader& header() const { return m_header; }
    uint64_t fileSize() const { return m_fileSize; }
    const PackageError& error() const { return m_error; }

  private:
    class Cursor;

    bool loadSection(PackageSection section, std::vector<uint8_t>& bytes);
    template <class Parse>
    bool walkBlocks(PackageSection section, const std::vector<uint8_t>& bytes, size_t start, size_t fixedSize,
                    Parse&& parse);
    void setContext(PackageSection section, const char* part, int64_t index);
    // How many 32-bit words the file could hold: the bound of counts whose cost is not in the file.
    uint64_t wordCapacity() const { return m_fileSize / sizeof(uint32_t); }
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool readStrings(AssetPackage& package);
    bool readTextures(PackageSection section, std::vector<PackageTexture>& textures);
    bool readShaders(AssetPackage& package);
    bool readVertexLayouts(AssetPackage& package);
    bool readMeshes(AssetPackage& package);
    bool readEffects(AssetPackage& package);
    bool readMaterialBindings(AssetPackage& package);
    bool readMaterials(AssetPackage& package);
    bool readSamplers(AssetPackage& package);
    bool readNameLinks(AssetPackage& package);
    bool checkResourceReferences(const AssetPackage& package);
    bool checkShaders(const AssetPackage& package);

    bool readSceneNodes(PackageScene& scene);
    bool readCameras(PackageScene& scene);
    bool readLights(PackageScene& scene);
    bool readTimeline(PackageScene& scene);
    bool readAnimations(PackageScene& scene);
    bool checkNodeHierarchy(const PackageScene& scene);
    bool checkSceneReferences(const AssetPackage& package);

    std::istream& m_stream;
    PackageHeader m_header;
    uint64_t m_fileSize = 0;
    bool m_headerRead = false;
    PackageError m_error;
    std::vector<uint64_t> m_blockOffsets[kPackageSectionCount];
};

} // namespace ts

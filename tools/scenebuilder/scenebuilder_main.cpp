// scenebuilder <compiled shader folder> <output package> [timeline frames]: writes the test scene
// package, which every chain draws, with every routine's effects; writes nothing when an effect
// disagrees with its SPIR-V.

#include "content/effects/EffectTable.h"
#include "tools/packagewriter/PackageWriter.h"
#include "tools/scenebuilder/TestScene.h"

#include <cstdio>
#include <cstdlib>

// Reads an optional timeline length from the third argument before it checks the argument count.
// The value must be decimal, 3 to 100000, with nothing after it, so "12a" and an empty string are
// refused. It then loads the files named by testSceneShaderFiles from the folder into
// TestSceneShaders in their listed order. Next it builds the scene, appends the routine effects
// from the same folder, adds the sky material and writes the package. The sky material needs the
// "sky" effect to be appended first. Bad arguments exit with 2 and later failures with 1, and both
// happen before the write.
int main(int argc, char** argv)
{
    uint32_t frameCount = ts::content::kTestSceneFrameCount;
    if (argc == 4)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[3], &end, 10);
        if (*end != '\0' || value < 3 || value > 100000)
        {
            std::fprintf(stderr, "scenebuilder: the timeline needs 3 to 100000 frames, not \"%s\"\n",
                         argv[3]);
            return 2;
        }
        frameCount = static_cast<uint32_t>(value);
    }
    if (argc != 3 && argc != 4)
    {
        std::fprintf(
            stderr,
            "usage: scenebuilder <compiled shader folder> <output package> [timeline frames]\n");
        return 2;
    }
    ts::content::TestSceneShaders shaders;
    std::vector<uint8_t>* targets[] = {
        &shaders.sceneVertex, &shaders.sceneFragment,     &shaders.sceneSeparateAmbientFragment,
        &shaders.depthVertex, &shaders.maskedDepthVertex, &shaders.maskedDepthFragment};
    const std::vector<std::string> files = ts::content::testSceneShaderFiles();
    for (size_t i = 0; i < files.size(); ++i)
    {
        const std::string path = std::string(argv[1]) + "/" + files[i];
        if (!ts::content::readSpirvFile(path, *targets[i]))
        {
            std::fprintf(stderr, "scenebuilder: %s is missing or is no SPIR-V module\n", path.c_str());
            return 1;
        }
    }
    std::string error;
    ts::AssetPackage package = ts::content::buildTestScene(shaders, frameCount);
    if (!ts::content::appendEffects(package, ts::content::routineEffects(), {argv[1]}, &error))
    {
        std::fprintf(stderr, "scenebuilder: %s\n", error.c_str());
        return 1;
    }
    if (!ts::content::addSkyMaterial(package))
    {
        std::fprintf(stderr, "scenebuilder: no effect \"sky\" for the sky's material\n");
        return 1;
    }
    if (!ts::writePackageFile(package, argv[2], &error))
    {
        std::fprintf(stderr, "scenebuilder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

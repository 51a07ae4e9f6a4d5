// scenebuilder <compiled shader folder> <output package>: writes the test scene package.

#include "tools/packagewriter/PackageWriter.h"
#include "tools/scenebuilder/TestScene.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace
{

bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && !bytes.empty() && bytes.size() % 4 == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: scenebuilder <compiled shader folder> <output package>\n");
        return 2;
    }
    ts::content::TestSceneShaders shaders;
    std::vector<uint8_t>* targets[] = {&shaders.sceneVertex, &shaders.sceneFragment, &shaders.depthVertex,
                                       &shaders.maskedDepthVertex, &shaders.maskedDepthFragment};
    const std::vector<std::string>& files = ts::content::testSceneShaderFiles();
    for (size_t i = 0; i < files.size(); ++i)
    {
        const std::string path = std::string(argv[1]) + "/" + files[i];
        if (!readFile(path, *targets[i]))
        {
            std::fprintf(stderr, "scenebuilder: %s is missing or is no SPIR-V module\n", path.c_str());
            return 1;
        }
    }
    std::string error;
    if (!ts::writePackageFile(ts::content::buildTestScene(shaders), argv[2], &error))
    {
        std::fprintf(stderr, "scenebuilder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

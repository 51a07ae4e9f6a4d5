// benchmarkscene <scene description> <compiled shader folder> <bc7|etc2|astc> <texture cache folder> <output folder>
// Writes "high_<format>.vzp" and "mobile_<format>.vzp" of the benchmark scene into the output folder,
// each read back whole by the package reader first; writes nothing when the description, an effect
// or a package is bad.

#include "loader/PackageReader.h"
#include "platform/AtomicFile.h"
#include "tools/benchmarkscene/BenchmarkScene.h"
#include "tools/packagewriter/PackageWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    // Exactly five arguments are taken: description file, compiled shader folder, texture format,
    // texture cache folder and output folder. A wrong count exits with 2, the same code as an
    // unknown format, while every later failure exits with 1.
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: benchmarkscene <scene description> <compiled shader folder> <bc7|etc2|astc> "
                             "<texture cache folder> <output folder>\n");
        return 2;
    }
    // The name is kept as typed because it also ends each output file name, so "astc" gives
    // high_astc.vzp and mobile_astc.vzp.
    const std::string codecName = argv[3];
    ts::content::TextureCodec codec;
    if (codecName == "bc7")
        codec = ts::content::TextureCodec::Bc7;
    else if (codecName == "etc2")
        codec = ts::content::TextureCodec::Etc2;
    else if (codecName == "astc")
        codec = ts::content::TextureCodec::Astc;
    else
    {
        std::fprintf(stderr, "benchmarkscene: unknown texture format \"%s\" (bc7, etc2 or astc)\n", argv[3]);
        return 2;
    }
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    ts::content::SceneDescription description;
    // The stream is tested after the read so an unreadable file gets its own message; only when
    // the read worked does the parser's error, which already names the line, follow the file name.
    if (!file || !ts::content::parseSceneDescription(text.str(), &description, &error))
    {
        std::fprintf(stderr, "benchmarkscene: %s: %s\n", argv[1], file ? error.c_str() : "cannot be read");
        return 1;
    }
    // Textures are encoded once, before the quality loop, and the same set is handed to both
    // builds.
    ts::content::EncodedSceneTextures textures;
    if (!ts::content::encodeSceneTextures(description, codec, argv[4], &textures, &error))
    {
        std::fprintf(stderr, "benchmarkscene: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> outputs;
    // Each quality is built, serialised and read back from memory before the next one, and any
    // failure returns before anything has been written.
    for (const char* quality : {"high", "mobile"})
    {
        ts::AssetPackage package;
        if (!ts::content::buildBenchmarkScene(description, quality, textures, argv[2], &package, &error))
        {
            std::fprintf(stderr, "benchmarkscene: %s\n", error.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes = ts::writePackage(package);
        // The read-back goes through a string stream, so the package reader checks exactly the
        // bytes that will be written, without touching the disk.
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        ts::PackageReader reader(stream);
        ts::AssetPackage check;
        if (!reader.readAll(check))
        {
            std::fprintf(stderr, "benchmarkscene: the %s package does not read back\n", quality);
            return 1;
        }
        outputs.emplace_back(std::string(argv[5]) + "/" + quality + "_" + codecName + ".vzp", std::move(bytes));
    }
    // Writing starts only after both packages have passed their read-back, so a bad description,
    // effect or package leaves the output folder as it was.
    for (const auto& [path, bytes] : outputs)
    {
        if (platform::writeFileAtomically(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        {
            std::fprintf(stderr, "benchmarkscene: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

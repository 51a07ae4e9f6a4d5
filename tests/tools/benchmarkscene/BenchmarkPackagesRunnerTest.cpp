// The runners load every benchmark package as a launcher run finds it, and with the other chains too,
// and play the last frames of the loop: the Vulkan runner on lavapipe, under the validation layer, the packages lavapipe can
// sample (BC7; it has no ETC2 or ASTC) and the default package; the OpenGL runner on llvmpipe, with
// any OpenGL error failing the test, the ETC2 and ASTC ones. The runs are not benchmark runs: the
// probes, which play the whole two-minute timeline twice, are the test package's to show (a Custom
// run of the full scene takes minutes on a software device).

#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct Case
{
    const char* name;
    const char* runner;
    std::vector<std::string> settings;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BenchmarkPackagesRunner : public ::testing::TestWithParam<Case>
{
};

TEST_P(BenchmarkPackagesRunner, LoadsThePackageAndPlaysTheLoopsLastFrames)
{
    const std::string binaries = std::getenv("CORVANE_BIN_DIR");
    TemporaryFolder folder;
    std::vector<std::string> arguments = {binaries + "/" + GetParam().runner, "LoopCount", "1", "InitialFrame", "7190",
                                          "Resolution", "64x48", "ReportPath", "result.json"};
    for (const std::string& setting : GetParam().settings)
        arguments.push_back(setting.rfind("<bin>", 0) == 0 ? binaries + setting.substr(5) : setting);
    vktest::enableValidation(); // the child inherits the layer and its settings
    const std::string outputPath = (folder.path() / "runner-output.txt").string();
    // The runner reads its "config" and writes its results in its working folder: the temporary one.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.path());
    // With MESA_DEBUG set, Mesa writes each OpenGL error the runner makes to its output ("Mesa: ...").
    const int exitCode = testsupport::runChild(arguments, outputPath, {"MESA_DEBUG=1"});
    std::filesystem::current_path(previous);
    const std::string output = readTextFile(outputPath);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
    EXPECT_EQ(output.find("Mesa: "), std::string::npos) << output;
    EXPECT_EQ(output.find("Failed to load scenario."), std::string::npos) << output;
    EXPECT_NE(output.find("[DEBUG] Shutting down."), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "result.json")) << "the loop did not end: " << output;
    const std::string messages = vktest::takeValidationMessages();
    EXPECT_TRUE(messages.empty()) << messages;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, BenchmarkPackagesRunner,
    ::testing::Values(
        Case{"HighBc7", "CorvaneGPU_vk", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "bc7", "RenderPipeline", "highend"}},
        Case{"MobileBc7", "CorvaneGPU_vk", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "bc7", "RenderPipeline", "lowend"}},
        Case{"DefaultPackage", "CorvaneGPU_vk", {"FilePath", "<bin>/vulkan.vzp"}},
        Case{"HighEtc2", "CorvaneGPU_gl", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "etc2", "RenderPipeline", "highend"}},
        Case{"MobileEtc2", "CorvaneGPU_gl", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "etc2", "RenderPipeline", "lowend"}},
        Case{"HighAstc", "CorvaneGPU_gl", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "astc", "RenderPipeline", "highend"}},
        Case{"MobileAstc", "CorvaneGPU_gl", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "astc", "RenderPipeline", "lowend"}},
        // Every chain draws every package: each package with the chains not its own.
        Case{"HighBc7LowEnd", "CorvaneGPU_vk", {"FilePath", "<bin>/assets/vzp/high_bc7.vzp", "RenderPipeline", "lowend"}},
        Case{"HighBc7DirectionalLightOnly", "CorvaneGPU_vk", {"FilePath", "<bin>/assets/vzp/high_bc7.vzp", "RenderPipeline", "directionalLightOnly"}},
        Case{"MobileBc7HighEnd", "CorvaneGPU_vk", {"FilePath", "<bin>/assets/vzp/mobile_bc7.vzp", "RenderPipeline", "highend"}},
        Case{"MobileBc7DirectionalLightOnly", "CorvaneGPU_vk", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "bc7", "RenderPipeline", "directionalLightOnly"}},
        Case{"HighEtc2LowEnd", "CorvaneGPU_gl", {"FilePath", "<bin>/assets/vzp/high_etc2.vzp", "RenderPipeline", "lowend"}},
        Case{"HighAstcDirectionalLightOnly", "CorvaneGPU_gl", {"FilePath", "<bin>/assets/vzp/high_astc.vzp", "RenderPipeline", "directionalLightOnly"}},
        Case{"MobileEtc2DirectionalLightOnly", "CorvaneGPU_gl", {"AssetPath", "<bin>/assets/vzp", "TextureCompression", "etc2", "RenderPipeline", "directionalLightOnly"}},
        Case{"MobileAstcHighEnd", "CorvaneGPU_gl", {"FilePath", "<bin>/assets/vzp/mobile_astc.vzp", "RenderPipeline", "highend"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace

// The probes on this machine's drivers: lavapipe (Vulkan) and llvmpipe (OpenGL).

#include "launcher/TextureCompressionProbes.h"

#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SFML/Window/Context.hpp>
#include <gtest/gtest.h>

namespace CorvaneLauncher
{
namespace
{

TEST(TextureCompressionProbes, LavapipeOffersBlockCompressionOnly)
{
    vktest::enableValidation();
    vktest::takeValidationMessages();
    const VulkanProbe probe = probeVulkan();
    EXPECT_TRUE(probe.deviceFound);
    // lavapipe's features: textureCompressionBC true, ETC2 and ASTC_LDR false.
    EXPECT_EQ(probe.formats, std::set<std::string>{"bc7"});
    const std::string messages = vktest::takeValidationMessages();
    EXPECT_TRUE(messages.empty()) << messages;

    // The library counts as loaded for the rest of the run: a second load only says so.
    platform::DynamicLibrary again;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loadVulkanLibrary(again));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LOG MESSAGE: VULKAN LIBRARY ALREADY LOADED!\n");
    EXPECT_FALSE(again.isLoaded());
}

TEST(TextureCompressionProbes, AMissingLibraryOrLoaderWithoutDeviceIsNoVulkan)
{
    platform::DynamicLibrary notALoader("libm.so.6");
    ASSERT_TRUE(notALoader.isLoaded());
    EXPECT_FALSE(probeVulkanFormats(notALoader).deviceFound);

    // A loader that finds no driver.
    setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
    setenv("VK_DRIVER_FILES", "/nonexistent/icd.json", 1);
    const VulkanProbe probe = probeVulkan();
    EXPECT_FALSE(probe.deviceFound);
    EXPECT_TRUE(probe.formats.empty());
}

std::string debugMessages;

void GLAPIENTRY collectDebugMessage(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    debugMessages += std::string(message) + "\n";
}

TEST(TextureCompressionProbes, LlvmpipeNamesEveryFamilyItLists)
{
    sf::ContextSettings settings(0, 0, 0, 4, 3, sf::ContextSettings::Debug);
    sf::Context context(settings, 1, 1);
    ASSERT_TRUE(context.setActive(true));
    const auto debugCallback =
        reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(sf::Context::getFunction("glDebugMessageCallback"));
    ASSERT_NE(debugCallback, nullptr);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    debugCallback(collectDebugMessage, nullptr);

    const std::set<std::string> formats = probeOpenGLFormats();
    // llvmpipe lists BPTC and S3TC (both "bc7") and RGBA8 ETC2 among its compressed formats, no ASTC.
    EXPECT_EQ(formats, (std::set<std::string>{"bc7", "etc2"}));
    EXPECT_TRUE(debugMessages.empty()) << debugMessages;

    const auto table = buildFormatTable(formats, probeVulkan().formats);
    EXPECT_EQ(table.at("OpenGL"), (std::vector<std::string>{"bc7", "etc2"}));
    EXPECT_EQ(table.at("Vulkan"), std::vector<std::string>{"bc7"});
    EXPECT_EQ(subtractFormats(table.at("OpenGL"), table.at("Vulkan")), std::set<std::string>{"etc2"});
}

} // namespace
} // namespace CorvaneLauncher

/*
 * Checks how sets of supported compression names become per-API lists and OpenGL-only warnings,
 * and which OpenGL codes name a family.
 */
#include "launcher/TextureCompressionProbes.h"

#include <gtest/gtest.h>

namespace CorvaneLauncher
{
namespace
{

using Names = std::vector<std::string>;

// buildFormatTable yields both API keys even with no names. subtractFormats keeps only the OpenGL
// names absent from Vulkan, so Vulkan-only names never warn. In the first case etc2, common to
// both APIs, heads both lists, and OpenGL's list reads etc2, bc7, astc.
TEST(TextureCompressionTables, PreferredCommonNameFirstAndOpenGLOnlyNames)
{
    struct Case
    {
        const char* name;
        std::set<std::string> openGL, vulkan;
        Names openGLList, vulkanList;
        std::set<std::string> openGLOnly;
    };
    const Case cases[] = {
        {"etc2 preferred over bc7", {"astc", "bc7", "etc2"}, {"bc7", "etc2"}, {"etc2", "bc7", "astc"}, {"etc2", "bc7"}, {"astc"}},
        {"one common name", {"bc7"}, {"bc7"}, {"bc7"}, {"bc7"}, {}},
        {"no common name keeps ascending order", {"astc", "etc2"}, {"bc7"}, {"astc", "etc2"}, {"bc7"}, {"astc", "etc2"}},
        {"no Vulkan: every OpenGL name warns", {"bc7", "etc2"}, {}, {"bc7", "etc2"}, {}, {"bc7", "etc2"}},
        {"Vulkan-only names never warn", {}, {"astc", "bc7"}, {}, {"astc", "bc7"}, {}},
        {"nothing anywhere", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::map<std::string, Names> table = buildFormatTable(c.openGL, c.vulkan);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table["OpenGL"], c.openGLList);
        EXPECT_EQ(table["Vulkan"], c.vulkanList);
        EXPECT_EQ(subtractFormats(table["OpenGL"], table["Vulkan"]), c.openGLOnly);
    }
}

// Each recognised code adds its family's name to a set, so repeated families collapse into one
// entry; other codes and empty input add nothing.
TEST(TextureCompressionTables, OpenGLCodesNameTheirFamilies)
{
    struct Case
    {
        std::vector<int> codes;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {{0x83F3}, {"bc7"}}, // S3TC DXT5 alone counts as "bc7"
        {{0x8E8C, 0x93B0, 0x9274}, {"astc", "bc7", "etc2"}},
        {{0x83F0, 0x9278, 0x93D0, 0x8E8D}, {}}, // other members of the families do not count
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openGLFormatNames(c.codes), c.names);
}

} // namespace
} // namespace CorvaneLauncher

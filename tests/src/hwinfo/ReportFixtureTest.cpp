#include "hwinfo/HardwareInfoReader.h"
#include "hwinfo/HardwareReport.h"

#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

using hwinfo::GraphicsDriverDevice;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const GraphicsDriverDevice lavapipe{0x10005, 0, "llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa 22.3.6 (LLVM 15.0.6)", true, 0};

struct Machine
{
    const char* folder;
    std::vector<GraphicsDriverDevice> graphics;
};

// Each tree holds a copy of what Linux shows of one machine, with the report and description
// expected of it.
const Machine machines[] = {
    // A discrete card its driver names; the software rasteriser beside it is no adapter.
    {"desktop",
     {{0x1002, 0x73bf, "AMD Radeon RX 6900 XT (RADV NAVI21)", "Mesa 22.3.6", false, 17163091968ull}, lavapipe}},
    // Two adapters, only one of which has a Vulkan driver.
    {"laptop", {{0x1002, 0x1638, "AMD Radeon Graphics (RADV RENOIR)", "Mesa 23.2.1", false, 0}, lavapipe}},
    // No hardware to speak of: the software rasteriser is what draws.
    {"container", {lavapipe}},
};

void PrintTo(const Machine& machine, std::ostream* out)
{
    *out << machine.folder;
}

class ReportFixture : public testing::TestWithParam<Machine>
{
protected:
    std::filesystem::path tree() const { return std::filesystem::path(CORVANE_TEST_DATA_DIR) / GetParam().folder; }
    hwinfo::HardwareSources sources() const
    {
        hwinfo::HardwareSources result;
        result.root = tree().string();
        std::vector<GraphicsDriverDevice> graphics = GetParam().graphics;
        result.graphicsDevices = [graphics] { return graphics; };
        return result;
    }
};

TEST_P(ReportFixture, WritesTheExpectedReport)
{
    WorkingFolder folder;
    ASSERT_TRUE(hwinfo::writeHardwareReport(sources(), "report.xml"));
    EXPECT_EQ(readFile("report.xml"), readFile(tree() / "expected.xml"));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_P(ReportFixture, GivesTheExpectedDescription)
{
    WorkingFolder folder;
    const HardwareInfoDocument document = HardwareInfoReader::read(hwinfo::hardwareReportCalls(sources()));
    std::string error;
    const json::Value expected = json::parse(readFile(tree() / "expected.json"), &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(document, expected) << document.dump(2);
    // The report stays in the working directory.
    EXPECT_TRUE(std::filesystem::exists("hwinfo"));
}

INSTANTIATE_TEST_SUITE_P(Machines, ReportFixture, testing::ValuesIn(machines),
                         [](const testing::TestParamInfo<Machine>& machine) { return std::string(machine.param.folder); });

} // namespace

namespace
{

TEST(HardwareReport, WritesWholeReportsOrNone)
{
    WorkingFolder folder;
    hwinfo::HardwareSources sources;
    sources.root = std::string(CORVANE_TEST_DATA_DIR) + "/container";
    sources.graphicsDevices = [] { return std::vector<GraphicsDriverDevice>{lavapipe}; };
    EXPECT_FALSE(hwinfo::writeHardwareReport(sources, "missing/report.xml"));
    EXPECT_FALSE(std::filesystem::exists("missing"));

    // An older, longer report is replaced, not overwritten in place.
    {
        std::ofstream old("report.xml");
        old << std::string(100000, 'x');
    }
    ASSERT_TRUE(hwinfo::writeHardwareReport(sources, "report.xml"));
    EXPECT_EQ(readFile("report.xml"), readFile(std::filesystem::path(sources.root) / "expected.xml"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(HardwareReport, ReadingTwiceGivesTheSameDescription)
{
    WorkingFolder folder;
    hwinfo::HardwareSources sources;
    sources.root = std::string(CORVANE_TEST_DATA_DIR) + "/desktop";
    const hwinfo::HardwareReportCalls calls = hwinfo::hardwareReportCalls(sources);
    const HardwareInfoDocument first = HardwareInfoReader::read(calls);
    EXPECT_EQ(HardwareInfoReader::read(calls), first);
}

} // namespace

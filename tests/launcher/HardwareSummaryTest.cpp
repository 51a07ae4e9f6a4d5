#include "launcher/HWInfo.h"

#include "hwinfo/HardwareInfoReader.h"
#include "support/WorkingFolder.h"

#include <future>
#include <gtest/gtest.h>

namespace
{

// Built on a background task, as the launcher does: the four lines of this machine, the adapter line
// from the first graphics module.
TEST(HardwareSummary, DescribesThisMachineOnABackgroundTask)
{
    WorkingFolder working;
    std::future<HardwareSummary> task = std::async(std::launch::async, [] { return HWInfo().getSummary(); });
    const HardwareSummary summary = task.get();

    const HardwareInfoDocument document = HardwareInfoReader::read();
    const json::Value& adapter = json::item(json::member(json::member(document, "gpu"), "modules"), 0);
    EXPECT_FALSE(summary.cpu.empty());
    EXPECT_EQ(summary.gpu, json::asString(json::member(adapter, "driver")) + " " +
                               json::asString(json::member(adapter, "processorClock")));
    EXPECT_EQ(summary.os, json::asString(json::member(json::member(document, "os"), "type")));
    EXPECT_EQ(summary.memory.rfind(json::asString(json::member(json::member(document, "memory"), "total")) + " ", 0), 0u);
}

} // namespace

#include "hwinfo/HardwareInfoReader.h"

#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

namespace
{

// What every Linux machine that runs the benchmark can tell of itself: the processor, the memory and
// the adapter that draws (on a machine without a GPU, the software rasteriser).
TEST(ThisMachine, DescribesProcessorMemoryAndGraphicsAdapter)
{
    WorkingFolder folder;
    const HardwareInfoDocument document = HardwareInfoReader::read();
    SCOPED_TRACE(json::write(document));
    EXPECT_FALSE(json::asString(json::member(json::item(json::member(json::member(document, "cpu"), "modules"), 0), "name")).empty());
    EXPECT_FALSE(json::asString(json::member(json::member(document, "memory"), "total")).empty());
    const json::Value& gpu = json::item(json::member(json::member(document, "gpu"), "modules"), 0);
    EXPECT_FALSE(json::asString(json::member(gpu, "name")).empty());
    EXPECT_FALSE(json::asString(json::member(gpu, "driver")).empty());
}

} // namespace

#pragma once

#include "hwinfo/HardwareSources.h"

#include <functional>
#include <string>

namespace hwinfo
{

// Writes the XML hardware report of the sources into the file. The file appears whole or not at
// all: it is written beside its final name and renamed over it.
bool writeHardwareReport(const HardwareSources& sources, const std::string& fileName);

// The two calls through which the report writer is driven.
struct HardwareReportCalls
{
    // Takes the interface width, 64; 0 when ready.
    std::function<int(int)> initialise;
    // Writes the report into the named file.
    std::function<void(const char*)> writeReport;
};

HardwareReportCalls hardwareReportCalls(HardwareSources sources);

} // namespace hwinfo

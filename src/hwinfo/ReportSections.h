#pragma once

#include "hwinfo/HardwareSources.h"
#include "hwinfo/ReportNode.h"
#include "hwinfo/SystemFiles.h"

#include <vector>

namespace hwinfo
{

// Each adds its device-class element under the report's "SubNodes" when its Linux source exists,
// and into it what Linux tells of the devices. Nothing is guessed.
void describeComputer(ReportNode computer, const SystemFiles& files);
void describeProcessors(ReportNode subNodes, const SystemFiles& files);
void describeMainboard(ReportNode subNodes, const SystemFiles& files);
void describeMemory(ReportNode subNodes, const SystemFiles& files);
void describeDrives(ReportNode subNodes, const SystemFiles& files);
void describeNetwork(ReportNode subNodes, const SystemFiles& files);
void describeGraphics(ReportNode subNodes, const SystemFiles& files, std::vector<GraphicsDriverDevice> driverDevices);
void describeMonitors(ReportNode subNodes, const SystemFiles& files);
void describeSound(ReportNode subNodes, const SystemFiles& files);

} // namespace hwinfo

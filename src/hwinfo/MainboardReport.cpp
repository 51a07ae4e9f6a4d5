#include "hwinfo/ReportSections.h"

namespace hwinfo
{

void describeMainboard(ReportNode subNodes, const SystemFiles& files)
{
    if (!files.exists("sys/class/dmi/id"))
        return;
    ReportNode board = subNodes.element("MOBO");
    const std::string vendor = files.text("sys/class/dmi/id/board_vendor");
    const std::string name = files.text("sys/class/dmi/id/board_name");
    board.property("Motherboard Model", vendor.empty() || name.empty() ? vendor + name : vendor + " " + name,
                   "SYSTEM_MAINBOARD");
}

} // namespace hwinfo

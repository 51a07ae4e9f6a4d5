/*
 * Adds a MOBO element with the board model from the DMI files. When any USB root hub reports its
 * version, the newest one is added too. Nothing is added when the DMI folder is missing.
 */
#include "hwinfo/ReportSections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace hwinfo
{

void describeMainboard(ReportNode subNodes, const SystemFiles& files)
{
    if (!files.exists("sys/class/dmi/id"))
        return;
    ReportNode board = subNodes.element("MOBO");
    const std::string vendor = files.text("sys/class/dmi/id/board_vendor");
    const std::string name = files.text("sys/class/dmi/id/board_name");
    // The space goes in only when both parts are present: vendor "A" with no board name gives "A".
    board.property("Motherboard Model", vendor.empty() || name.empty() ? vendor + name : vendor + " " + name,
                   "SYSTEM_MAINBOARD");

    // The newest USB version of the root hubs ("usb1", "usb2", ...): " 3.20" reads 3.2.
    double newest = 0.0;
    for (const std::string& device : files.list("sys/bus/usb/devices"))
        if (device.rfind("usb", 0) == 0)
            newest = std::max(newest, std::atof(files.text("sys/bus/usb/devices/" + device + "/version").c_str()));
    if (newest > 0.0)
    {
        char version[16];
        // The version is printed with one decimal: 3.2 gives "3.2" and 2.0 gives "2.0". An
        // unreadable version file reads as 0, so it never counts.
        std::snprintf(version, sizeof version, "%.1f", newest);
        board.property("USB Version Supported", version);
    }
}

} // namespace hwinfo

/*
 * Adds a NETWORK element with one node per interface that is backed by a device. Each node gives
 * the interface name, its MAC address, and the device's hardware ID, driver name and driver
 * version. The element stays even when no interface qualifies.
 */
#include "hwinfo/DeviceFacts.h"
#include "hwinfo/ReportSections.h"

namespace hwinfo
{

void describeNetwork(ReportNode subNodes, const SystemFiles& files)
{
    if (!files.exists("sys/class/net"))
        return;
    ReportNode network = subNodes.element("NETWORK");
    for (const std::string& name : files.list("sys/class/net"))
    {
        const std::string interface = "sys/class/net/" + name;
        // Loopback, bridges, tunnels and the like are not cards.
        if (!files.exists(interface + "/device"))
            continue;
        const std::string device = interface + "/device";
        ReportNode card = network.subNode(name);
        card.property("Network Card", name);
        card.property("MAC Address", files.text(interface + "/address"));
        card.property("Hardware ID", hardwareId(files, device));
        card.property("Driver Description", driverName(files, device));
        card.property("Driver Version", driverVersion(files, device));
    }
}

} // namespace hwinfo

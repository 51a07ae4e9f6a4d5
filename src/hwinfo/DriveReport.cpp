/*
 * Adds a node under DRIVES for each kernel block device that has hardware behind it and a nonzero
 * size. Each node carries identity texts read from sysfs, the bus taken from the device's resolved
 * path, and the capacity derived from the sector count. controllerOf decides the bus by testing
 * the path for known parts in a fixed order.
 */
#include "hwinfo/DeviceFacts.h"
#include "hwinfo/ReportSections.h"

#include <cstdio>

namespace hwinfo
{

namespace
{

// The bus the drive hangs on, read from where the kernel placed it in the device tree.
std::string controllerOf(const SystemFiles& files, const std::string& block)
{
    const std::string path = files.resolved(block);
    // Only paths inside the kernel's device tree are judged. The first matching part wins, so a
    // path such as ".../usb2/2-1/..." reports USB.
    if (path.rfind("/sys/devices/", 0) != 0)
        return {};
    const std::string_view tree = path;
    const auto has = [&](std::string_view part) { return tree.find(part) != std::string_view::npos; };
    if (has("/nvme/"))
        return "NVMe";
    if (has("/usb"))
        return "USB";
    if (has("/ata"))
        return "ATA";
    if (has("/mmc_host/"))
        return "MMC";
    if (has("/virtio"))
        return "Virtio";
    return {};
}

} // namespace

void describeDrives(ReportNode subNodes, const SystemFiles& files)
{
    if (!files.exists("sys/block"))
        return;
    // The DRIVES element and its "IDE Drives" node are made even when no block device qualifies;
    // diskSection finds that node by its name.
    ReportNode drives = subNodes.element("DRIVES").subNode("IDE Drives");
    for (const std::string& name : files.list("sys/block"))
    {
        const std::string block = "sys/block/" + name;
        // Loop, RAM and mapper devices have no device of their own behind them.
        if (!files.exists(block + "/device"))
            continue;
        const uint64_t sectors = toUnsigned(files.text(block + "/size"));
        if (sectors == 0)
            continue;  // an empty card reader or tray

        ReportNode drive = drives.subNode(name);
        drive.property("Drive Model", files.text(block + "/device/model"));
        drive.property("Drive Controller", controllerOf(files, block));
        const std::string revision = files.text(block + "/device/rev");
        // Drives that lack rev are tried under firmware_rev.
        drive.property("Drive Revision", revision.empty() ? files.text(block + "/device/firmware_rev") : revision);
        drive.property("Drive Serial Number", files.text(block + "/device/serial"));
        std::string wwid = files.text(block + "/wwid");
        if (wwid.empty())
            wwid = files.text(block + "/device/wwid");
        // Only the naa. and eui. forms are reported; any other wwid text is dropped.
        if (wwid.rfind("naa.", 0) == 0 || wwid.rfind("eui.", 0) == 0)
            drive.property("World Wide Name", wwid);

        const uint64_t bytes = sectors * 512;  // the kernel counts 512-byte sectors whatever the drive's own
        char capacity[32];
        // For 1953525168 sectors, bytes = 1000204886016, which prints "931.5 GBytes" and 953869
        // whole mebibytes.
        std::snprintf(capacity, sizeof capacity, "%.1f GBytes", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
        drive.property("Drive Capacity", capacity);
        drive.property("Drive Capacity [MB]", std::to_string(bytes / (1024 * 1024)));
        const std::string discard = files.text(block + "/queue/discard_max_bytes");
        if (!discard.empty())
            drive.property("TRIM Command", toUnsigned(discard) > 0 ? "Supported" : "Not Supported");
    }
}

} // namespace hwinfo

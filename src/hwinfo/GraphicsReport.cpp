/*
 * Builds the VIDEO section from PCI display adapters and from the devices a graphics driver
 * reports, merging the two where vendor and device ids agree. PCI adapters come first, with the
 * boot adapter leading, and each takes its name, memory and driver version from a matching driver
 * device when one exists. Driver devices left unmatched are added afterwards, unless they are
 * software rasterisers on a machine that also has hardware ones.
 */
#include "hwinfo/DeviceFacts.h"
#include "hwinfo/ReportSections.h"

#include <algorithm>
#include <cctype>

namespace hwinfo
{

namespace
{

uint32_t hexId(const std::string& text)
{
    try
    {
        // stoul in base 16 accepts a leading 0x, so "0x8086" gives 0x8086; empty or non-hex text
        // throws and yields 0.
        return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

// "PCI Express x16 @ 16.0 GT/s" from the link the device runs at, else plain "PCI".
std::string busText(const SystemFiles& files, const std::string& device)
{
    const std::string width = files.text(device + "/current_link_width");
    std::string speed = files.text(device + "/current_link_speed");
    // A zero or unreadable width, or a speed starting with "Unknown", falls back to plain PCI.
    if (width.empty() || toUnsigned(width) == 0 || speed.empty() || speed.rfind("Unknown", 0) == 0)
        return "PCI";
    if (const size_t at = speed.find(" PCIe"); at != std::string::npos)
        speed.resize(at);
    return "PCI Express x" + width + " @ " + speed;
}

std::string revisionText(const std::string& revision)
{
    std::string text = revision.rfind("0x", 0) == 0 ? revision.substr(2) : revision;
    // Revision "0xa1" becomes "A1"; text without the prefix is only upper-cased.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return text;
}

void describeDriverDevice(ReportNode node, const GraphicsDriverDevice& device)
{
    // gpuSection looks the card's name up by the GFXCARD type, so a PCI adapter with no driver
    // match gets no name in the JSON.
    node.property("Video Card", device.name, "GFXCARD");
    if (device.dedicatedMemory)
        node.property("Video Memory", megabytesText(device.dedicatedMemory / (1024 * 1024)));
    node.property("Driver Description", device.name);
    node.property("Driver Version", device.driverVersion);
}

} // namespace

void describeGraphics(ReportNode subNodes, const SystemFiles& files, std::vector<GraphicsDriverDevice> driverDevices)
{
    const bool hasPci = files.exists("sys/bus/pci/devices");
    // Without a PCI folder and without driver devices, no VIDEO element is made.
    if (!hasPci && driverDevices.empty())
        return;
    ReportNode video = subNodes.element("VIDEO");

    // The adapter the firmware booted on comes first: it is the one that shows the screen.
    std::vector<std::string> addresses;
    for (const std::string& address : files.list("sys/bus/pci/devices"))
        if (files.text("sys/bus/pci/devices/" + address + "/class").rfind("0x03", 0) == 0)
            addresses.push_back(address);
    // The partition is stable, so the listing order is kept among the boot adapters and among the
    // rest.
    std::stable_partition(addresses.begin(), addresses.end(), [&](const std::string& address) {
        return files.text("sys/bus/pci/devices/" + address + "/boot_vga") == "1";
    });

    std::vector<bool> matched(driverDevices.size(), false);
    for (const std::string& address : addresses)
    {
        const std::string device = "sys/bus/pci/devices/" + address;
        const uint32_t vendorId = hexId(files.text(device + "/vendor"));
        const uint32_t deviceId = hexId(files.text(device + "/device"));

        // The driver's own name for it; two equal cards take the driver's devices in turn.
        const GraphicsDriverDevice* named = nullptr;
        // The first unmatched driver device with equal ids is taken and marked, so each driver
        // device names at most one adapter.
        for (size_t i = 0; i < driverDevices.size() && !named; ++i)
            if (!matched[i] && driverDevices[i].vendorId == vendorId && driverDevices[i].deviceId == deviceId)
            {
                matched[i] = true;
                named = &driverDevices[i];
            }

        // Without a match the node is named by its PCI address.
        ReportNode node = video.subNode(named ? named->name : address);
        const uint64_t vramBytes = toUnsigned(files.text(device + "/mem_info_vram_total"));
        if (named)
            describeDriverDevice(node, *named);
        // The driver's dedicated memory takes precedence; the sysfs byte count is used only when
        // the driver gives none, so the property is written at most once.
        if (vramBytes && !(named && named->dedicatedMemory))
            node.property("Video Memory", megabytesText(vramBytes / (1024 * 1024)));
        node.property("Video Bus", busText(files, device));
        node.property("DeviceInstanceId", address);
        node.property("Video Chipset Revision", revisionText(files.text(device + "/revision")));
    }

    // Adapters off the PCI bus. A software rasteriser is the graphics adapter only on a machine
    // whose drivers report no hardware one.
    const bool hardwareDriven = std::any_of(driverDevices.begin(), driverDevices.end(),
                                            [](const GraphicsDriverDevice& d) { return !d.software; });
    for (size_t i = 0; i < driverDevices.size(); ++i)
    {
        if (matched[i] || (driverDevices[i].software && hardwareDriven))
            continue;
        describeDriverDevice(video.subNode(driverDevices[i].name), driverDevices[i]);
    }
}

} // namespace hwinfo

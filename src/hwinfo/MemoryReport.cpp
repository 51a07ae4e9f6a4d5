/*
 * Adds a MEMORY element with the total size, the first known configured clock and one "Row:" node
 * per module from the firmware records. When no module is found, the kernel's MemTotal stands in
 * for the total.
 */
#include "hwinfo/DeviceFacts.h"
#include "hwinfo/ReportSections.h"
#include "hwinfo/SmbiosMemory.h"

#include <sstream>

namespace hwinfo
{

namespace
{

// MemTotal of /proc/meminfo in kilobytes; 0 when it is not there.
uint64_t kernelMemoryKilobytes(const SystemFiles& files)
{
    std::istringstream lines(files.read("proc/meminfo").value_or(""));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("MemTotal:", 0) != 0)
            continue;
        // Skips the nine characters of "MemTotal:". The stream then reads the digits and stops at
        // the " kB" unit; a line with no number gives 0.
        std::istringstream words(line.substr(9));
        uint64_t kilobytes = 0;
        words >> kilobytes;
        return kilobytes;
    }
    return 0;
}

} // namespace

void describeMemory(ReportNode subNodes, const SystemFiles& files)
{
    const std::vector<MemoryModule> modules = readMemoryModules(files);
    const uint64_t kernelKilobytes = kernelMemoryKilobytes(files);
    // When neither source gives anything, no MEMORY element is made at all.
    if (modules.empty() && kernelKilobytes == 0)
        return;
    ReportNode memory = subNodes.element("MEMORY");

    // Installed memory when the firmware's records can be read, else what the kernel manages (a
    // little less: firmware and kernel reservations are not in it).
    uint64_t megabytes = 0;
    for (const MemoryModule& module : modules)
        megabytes += module.sizeMegabytes;
    // Example: MemTotal 16314412 kB with no modules gives 16314412 / 1024 = 15932 MB, rounded
    // down.
    if (modules.empty())
        megabytes = kernelKilobytes / 1024;
    memory.property("Total Memory Size", sizeText(megabytes));
    memory.property("Total Memory Size [MB]", std::to_string(megabytes));
    // The clock of the first module with a nonzero configured speed stands for all of them. When
    // no module has one, the property is left out.
    for (const MemoryModule& module : modules)
        if (module.configuredSpeed)
        {
            memory.property("Current Memory Clock", std::to_string(module.configuredSpeed) + " MT/s");
            break;
        }

    for (size_t i = 0; i < modules.size(); ++i)
    {
        const MemoryModule& module = modules[i];
        // A module with no slot text is named by its place in the list, so the first becomes "Row:
        // 0".
        const std::string slot = module.slot.empty() ? std::to_string(i) : module.slot;
        ReportNode node = memory.subNode("Row: " + slot);
        node.property("Module Number", slot);
        node.property("Module Size", sizeText(module.sizeMegabytes));
        node.property("Memory Type", module.type);
        node.property("Memory Speed", module.speed ? std::to_string(module.speed) + " MT/s" : "");
    }
}

} // namespace hwinfo

/*
 * Produces the machine's hardware description as JSON. Report-writing callbacks write an XML
 * report to the file "hwinfo" in the working folder, tinyxml2 loads it, and fixed tables map
 * labelled properties of its sections onto JSON keys. read creates a reader; init runs the
 * callbacks and locates the COMPUTER element and its SubNodes; build then assembles nine sections
 * from those pointers. Properties are matched by their Entry or PropertyType text and valued by
 * their Description; anything absent or empty is left out.
 */
#include "hwinfo/HardwareInfoReader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

const char* const reportName = "hwinfo";

// The launcher and the runner it starts share their working directory and with it the report file:
// while one process writes and loads it, another must not remove or replace it. The lock is on the
// folder itself, so no further file is left behind; where the file system refuses it we go on
// without.
class WorkingFolderLock
{
public:
    // O_DIRECTORY makes open fail on anything but a folder, and O_CLOEXEC keeps the descriptor out
    // of programs started later. A failed open leaves folder negative, and locking is skipped.
    WorkingFolderLock() : folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Without LOCK_NB, flock waits until the other holder lets go; an interrupted wait is
        // retried, while any other error leaves the process unlocked.
        if (folder >= 0)
            while (flock(folder, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~WorkingFolderLock()
    {
        // Closing the descriptor releases the flock lock.
        if (folder >= 0)
            close(folder);
    }
    // Copying is deleted because two owners would close the same descriptor twice.
    WorkingFolderLock(const WorkingFolderLock&) = delete;
    WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;

private:
    int folder;
};

// A child's text; null when the child, or its text, is missing.
const char* childText(const tinyxml2::XMLElement* element, const char* child)
{
    // A null element yields null, so lookups can chain through properties that were not found;
    // GetText gives null when the child does not begin with text.
    const tinyxml2::XMLElement* node = element ? element->FirstChildElement(child) : nullptr;
    return node ? node->GetText() : nullptr;
}

bool textEquals(const char* text, const char* expected)
{
    return text && std::strcmp(text, expected) == 0;
}

// Value of a found property: its "Description" text; null when there is none or it is empty.
const char* valueOf(const tinyxml2::XMLElement* property)
{
    const char* text = childText(property, "Description");
    // An empty Description counts as absent, so putText and putNumber skip the key instead of
    // writing "".
    return text && *text ? text : nullptr;
}

void putText(json::Value& object, const char* key, const tinyxml2::XMLElement* property)
{
    if (const char* text = valueOf(property))
        object[key] = text;
}

// The text's leading number, at single precision as the report's figures are kept.
void putNumber(json::Value& object, const char* key, const tinyxml2::XMLElement* property)
{
    if (const char* text = valueOf(property))
        object[key] = static_cast<double>(static_cast<float>(std::atof(text)));
}

// One object per "SubNode" child, in document order.
template <typename Describe>
json::Value modules(const tinyxml2::XMLElement* parent, Describe describe)
{
    json::Value list = json::Value::array();
    // A null parent gives an empty array.
    for (const tinyxml2::XMLElement* node = parent ? parent->FirstChildElement("SubNode") : nullptr; node;
         node = node->NextSiblingElement("SubNode"))
    {
        json::Value module = json::Value::object();
        describe(node, module);
        list.push_back(std::move(module));
    }
    return list;
}

// Pairs a JSON key with the Entry label of the report property that fills it.
struct EntryKey
{
    const char* key;
    const char* entry;
};

void putEntries(json::Value& object, const tinyxml2::XMLElement* element, std::initializer_list<EntryKey> keys)
{
    for (const EntryKey& key : keys)
        putText(object, key.key, HardwareInfoReader::findPropertyByEntry(element, key.entry));
}

json::Value moduleSection(const tinyxml2::XMLElement* element, std::initializer_list<EntryKey> keys)
{
    json::Value section = json::Value::object();
    // A missing element gives an empty object with no "modules" key, while an element without
    // SubNode children gives an empty array.
    if (!element)
        return section;
    section["modules"] = modules(element, [&](const tinyxml2::XMLElement* node, json::Value& module) {
        putEntries(module, node, keys);
    });
    return section;
}

} // namespace

// tinyxml2 processes entities and keeps whitespace in texts as written, so Description values are
// compared and copied unaltered.
HardwareInfoReader::HardwareInfoReader() : document(true, tinyxml2::PRESERVE_WHITESPACE) {}

HardwareInfoDocument HardwareInfoReader::read()
{
    // The parameterless form reads from the running system's own hardware sources.
    return read(hwinfo::hardwareReportCalls(hwinfo::systemHardwareSources()));
}

HardwareInfoDocument HardwareInfoReader::read(const hwinfo::HardwareReportCalls& calls)
{
    // Each read uses a fresh reader, so no document or element pointers carry over from one call
    // to the next.
    HardwareInfoReader reader;
    reader.init(calls);
    return reader.build();
}

void HardwareInfoReader::init(const hwinfo::HardwareReportCalls& calls)
{
    // With either callback missing, nothing is written or loaded.
    if (!calls.initialise || !calls.writeReport)
        return;
    // Only a zero result lets the report be written; any other result makes build return an empty
    // object.
    ok = calls.initialise(64) == 0;
    if (!ok)
        return;
    // The lock covers removing, writing and loading the file, and is released when init returns.
    const WorkingFolderLock lock;
    // A report left from an earlier run must never pass for this one when writing fails.
    std::remove(reportName);
    calls.writeReport(reportName);
    // A failed load returns before computer and subNodes are located.
    if (document.LoadFile(reportName) != tinyxml2::XML_SUCCESS)
        return;
    const tinyxml2::XMLElement* root = document.FirstChildElement("HWINFO");
    // A report lacking HWINFO or COMPUTER leaves these null, and every section built from them
    // comes out empty.
    computer = root ? root->FirstChildElement("COMPUTER") : nullptr;
    subNodes = computer ? computer->FirstChildElement("SubNodes") : nullptr;
}

HardwareInfoDocument HardwareInfoReader::build() const
{
    HardwareInfoDocument result = json::Value::object();
    // A failed initialise gives an empty object with no section keys.
    if (!ok)
        return result;
    // Each of the nine keys is written, even when its section is an empty object.
    result["os"] = osSection();
    result["motherboard"] = motherboardSection();
    result["memory"] = memorySection();
    result["disk"] = diskSection();
    result["network"] = networkSection();
    result["cpu"] = cpuSection();
    result["gpu"] = gpuSection();
    result["display"] = displaySection();
    result["audio"] = audioSection();
    return result;
}

const tinyxml2::XMLElement* HardwareInfoReader::findPropertyByEntry(const tinyxml2::XMLElement* element,
                                                                    const char* label)
{
    // The first Property whose Entry text matches wins, so later duplicates are never seen.
    for (const tinyxml2::XMLElement* property = element ? element->FirstChildElement("Property") : nullptr; property;
         property = property->NextSiblingElement("Property"))
        if (textEquals(childText(property, "Entry"), label))
            return property;
    return nullptr;
}

const tinyxml2::XMLElement* HardwareInfoReader::findPropertyByType(const tinyxml2::XMLElement* element,
                                                                   const char* type)
{
    // The same search keyed by PropertyType, which marks items such as SYSTEM_MAINBOARD or
    // GFXCARD.
    for (const tinyxml2::XMLElement* property = element ? element->FirstChildElement("Property") : nullptr; property;
         property = property->NextSiblingElement("Property"))
        if (textEquals(childText(property, "PropertyType"), type))
            return property;
    return nullptr;
}

const tinyxml2::XMLElement* HardwareInfoReader::findSubNode(const tinyxml2::XMLElement* element, const char* name)
{
    // Matches on the NodeName child's text, not on the tag, since sibling SubNode elements share
    // one tag.
    for (const tinyxml2::XMLElement* node = element ? element->FirstChildElement("SubNode") : nullptr; node;
         node = node->NextSiblingElement("SubNode"))
        if (textEquals(childText(node, "NodeName"), name))
            return node;
    return nullptr;
}

bool HardwareInfoReader::isFeaturePresent(const tinyxml2::XMLElement* element, const char* label)
{
    // Only a Description of exactly "Present" counts; a missing property or any other text gives
    // false.
    return textEquals(childText(findPropertyByEntry(element, label), "Description"), "Present");
}

const tinyxml2::XMLElement* HardwareInfoReader::device(const char* name) const
{
    // Sections are found by element tag among the SubNodes children, such as VIDEO or DRIVES,
    // which describeGraphics and describeDrives create.
    return subNodes ? subNodes->FirstChildElement(name) : nullptr;
}

json::Value HardwareInfoReader::osSection() const
{
    json::Value section = json::Value::object();
    // These are the two properties describeComputer writes on the computer node.
    putEntries(section, computer, {{"computerName", "Computer Name"}, {"type", "Operating System"}});
    return section;
}

json::Value HardwareInfoReader::motherboardSection() const
{
    json::Value section = json::Value::object();
    const tinyxml2::XMLElement* board = device("MOBO");
    if (!board)
        return section;
    // Board name and chipset are found by PropertyType, the rest by Entry label.
    putText(section, "name", findPropertyByType(board, "SYSTEM_MAINBOARD"));
    putText(section, "chipset", findPropertyByType(board, "SYSTEM_CHIPSET"));
    putEntries(section, board,
               {{"slots", "Motherboard Slots"},
                {"pciExpressVersion", "PCI Express Version Supported"},
                {"usbVersion", "USB Version Supported"}});
    return section;
}

json::Value HardwareInfoReader::memorySection() const
{
    json::Value section = json::Value::object();
    const tinyxml2::XMLElement* memory = device("MEMORY");
    if (!memory)
        return section;
    putEntries(section, memory,
               {{"total", "Total Memory Size"},
                {"total[MB]", "Total Memory Size [MB]"},
                {"speed", "Current Memory Clock"},
                {"timing", "Current Timing (tCAS-tRCD-tRP-tRAS)"},
                {"channel", "Memory Runs At"}});
    // The section's type comes from the first module only, and is absent when there are no
    // modules.
    putText(section, "type", findPropertyByEntry(memory->FirstChildElement("SubNode"), "Memory Type"));
    section["modules"] = modules(memory, [](const tinyxml2::XMLElement* node, json::Value& module) {
        putEntries(module, node,
                   {{"slot", "Module Number"}, {"type", "Memory Type"}, {"speed", "Memory Speed"}, {"amount", "Module Size"}});
    });
    return section;
}

json::Value HardwareInfoReader::diskSection() const
{
    json::Value section = json::Value::object();
    const tinyxml2::XMLElement* drives = device("DRIVES");
    if (!drives)
        return section;
    // Drives are listed from the "IDE Drives" node; a DRIVES element without it gives an empty
    // modules array.
    section["modules"] = modules(findSubNode(drives, "IDE Drives"), [](const tinyxml2::XMLElement* node, json::Value& module) {
        // The module is named by the node's NodeName text, and left unnamed when it has none.
        if (const char* name = childText(node, "NodeName"))
            module["name"] = name;
        putEntries(module, node,
                   {{"model", "Drive Model"},
                    {"controller", "Drive Controller"},
                    {"revision", "Drive Revision"},
                    {"serial", "Drive Serial Number"},
                    {"worldWideName", "World Wide Name"},
                    {"capacity", "Drive Capacity"},
                    {"capacityMb", "Drive Capacity [MB]"},
                    {"trim", "TRIM Command"},
                    {"dmaMode", "Ultra-DMA Mode"}});
    });
    return section;
}

json::Value HardwareInfoReader::networkSection() const
{
    // Network, display and audio share moduleSection: one object per SubNode, filled from the
    // given table.
    return moduleSection(device("NETWORK"), {{"name", "Network Card"},
                                             {"description", "Vendor Description"},
                                             {"mac", "MAC Address"},
                                             {"speed", "Maximum Link Speed"},
                                             {"transmitBuffer", "Transmit Buffer Size"},
                                             {"receiveBuffer", "Receive Buffer Size"},
                                             {"hardwareId", "Hardware ID"},
                                             {"manufacturer", "Driver Manufacturer"},
                                             {"driverDescription", "Driver Description"},
                                             {"driverProvider", "Driver Provider"},
                                             {"driverVersion", "Driver Version"},
                                             {"driverDate", "Driver Date"}});
}

json::Value HardwareInfoReader::cpuSection() const
{
    // Each key lands in a module's "extensions" array when its Entry is marked Present.
    static const EntryKey features[] = {
        {"mmx", "MMX Technology"},
        {"simd", "Streaming SIMD Extensions"},
        {"simd2", "Streaming SIMD Extensions 2"},
        {"simd3", "Streaming SIMD Extensions 3"},
        {"simd3+", "Supplemental Streaming SIMD Extensions 3"},
        {"simd4", "Streaming SIMD Extensions 4"},
        {"simd4.1", "Streaming SIMD Extensions 4.1"},
        {"simd4.2", "Streaming SIMD Extensions 4.2"},
        {"ia64", "IA-64 Processor"},
        {"enhanced speedstep", "Enhanced SpeedStep Technology"},
    };

    json::Value section = json::Value::object();
    const tinyxml2::XMLElement* cpu = device("CPU");
    if (!cpu)
        return section;
    putEntries(section, cpu,
               {{"physical", "Number Of Processor Packages (Physical)"},
                {"cores", "Number Of Processors Cores"},
                {"logicalCores", "Number Of Logical Processors"}});
    section["modules"] = modules(cpu, [](const tinyxml2::XMLElement* node, json::Value& module) {
        putText(module, "name", findPropertyByType(node, "CPU_NAME"));
        // Clock figures go through putNumber, so any unit after the number is dropped.
        putNumber(module, "speed", findPropertyByType(node, "CPU_SPEED"));
        putNumber(module, "speedMax", findPropertyByEntry(node, "CPU HFM (Maximum)"));
        putNumber(module, "speedTurbo", findPropertyByEntry(node, "CPU Turbo"));
        putEntries(module, node,
                   {{"thermalDesignPower", "CPU Thermal Design Power (TDP)"},
                    {"brandName", "CPU Brand Name"},
                    {"codeName", "CPU Code Name"},
                    {"vendor", "CPU Vendor"},
                    {"stepping", "CPU Stepping"},
                    {"s-spec", "CPU S-Spec"},
                    {"platform", "CPU Platform"},
                    {"microcode", "Microcode Update Revision"},
                    {"current", "CPU Current"},
                    {"l1", "L1 Cache"},
                    {"l2", "L2 Cache"},
                    {"l3", "L3 Cache"},
                    {"l4", "L4 Cache"},
                    {"fpu", "FPU on Chip"}});
        json::Value extensions = json::Value::array();
        for (const EntryKey& feature : features)
            if (isFeaturePresent(node, feature.entry))
                extensions.push_back(feature.key);
        // The extensions key is left out altogether rather than written as an empty array.
        if (!extensions.empty())
            module["extensions"] = std::move(extensions);
    });
    return section;
}

json::Value HardwareInfoReader::gpuSection() const
{
    json::Value section = json::Value::object();
    const tinyxml2::XMLElement* video = device("VIDEO");
    if (!video)
        return section;
    section["modules"] = modules(video, [](const tinyxml2::XMLElement* node, json::Value& module) {
        // The card name is found by the GFXCARD type that describeDriverDevice writes; the other
        // fields by Entry label.
        putText(module, "name", findPropertyByType(node, "GFXCARD"));
        putEntries(module, node,
                   {{"memory", "Video Memory"},
                    {"chipsetCodename", "Video Chipset Codename"},
                    {"bus", "Video Bus"},
                    {"driver", "Driver Description"},
                    {"driverVersion", "Driver Version"},
                    {"driverDate", "Driver Date"},
                    {"instanceId", "DeviceInstanceId"},
                    {"chipsetRevision", "Video Chipset Revision"},
                    {"processorClock", "Processor Clock"},
                    {"videoClock", "Video Unit Clock"},
                    {"memoryClock", "Memory Clock"},
                    {"shaders", "Number Of Unified Shaders"}});
    });
    return section;
}

json::Value HardwareInfoReader::displaySection() const
{
    // Monitors come from the MONITOR element, one module per SubNode.
    return moduleSection(device("MONITOR"), {{"name", "Monitor Name"},
                                             {"serial", "Serial Number"},
                                             {"manufacturingDate", "Date Of Manufacture"},
                                             {"hardwareId", "Monitor Hardware ID"},
                                             {"verticalSize", "Max. Vertical Size"},
                                             {"horizontalSize", "Max. Horizontal Size"},
                                             {"verticalFrequency", "Vertical Frequency"},
                                             {"horizontalFrequency", "Horizontal Frequency"},
                                             {"maximumPixelClock", "Maximum Pixel Clock"},
                                             {"input", "Input Signal"},
                                             {"type", "Display Type"},
                                             {"gamma", "Gamma Factor"}});
}

json::Value HardwareInfoReader::audioSection() const
{
    // Audio adapters come from the SOUND element, one module per SubNode.
    return moduleSection(device("SOUND"), {{"name", "Audio Adapter"},
                                           {"hardwareId", "Audio Controller Hardware ID"},
                                           {"manufacturer", "Driver Manufacturer"},
                                           {"driverDescription", "Driver Description"},
                                           {"driverProvider", "Driver Provider"},
                                           {"driverVersion", "Driver Version"},
                                           {"driverDate", "Driver Date"}});
}

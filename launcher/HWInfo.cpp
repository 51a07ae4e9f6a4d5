/*
 * Builds the hardware summary from the hardware reader's output by running readHardwareSection,
 * the result-file reader, on a one-section document.
 */
#include "launcher/HWInfo.h"

#include "launcher/ResultFileReader.h"

#include "hwinfo/HardwareInfoReader.h"

HWInfo::HWInfo()
{
    extractSummary(readHardwareDocument());
}

HWInfo::~HWInfo() = default;

json::Value HWInfo::readHardwareDocument()
{
    json::Value document = json::Value::object();
    json::Value hardware = HardwareInfoReader::read();
    // Anything but an object becomes an empty object, so the document always has the section.
    document["hardware"] = hardware.is_object() ? std::move(hardware) : json::Value::object();
    return document;
}

void HWInfo::extractSummary(const json::Value& document)
{
    // With no section, all four fields stay empty.
    if (json::member(document, "hardware").is_null())
        return;
    CorvaneLauncher::ResultEntry entry;
    CorvaneLauncher::readHardwareSection(document, entry);
    cpu = entry.cpuName;
    gpu = entry.gpuName;
    os = entry.os;
    memory = entry.memory;
}

HardwareSummary HWInfo::getSummary() const
{
    return {cpu, gpu, os, memory};
}

#pragma once

#include "hwinfo/HardwareReport.h"
#include "json/Json.h"

#include <tinyxml2.h>

// The JSON description of the computer: the sections "audio", "cpu", "disk", "display", "gpu",
// "memory", "motherboard", "network" and "os"; an empty object when no report could be made.
using HardwareInfoDocument = json::Value;

// Has the report writer describe the machine into the file "hwinfo" of the working directory and
// turns the report into the HardwareInfoDocument. Two reads must not run at the same time: they
// share the report file.
class HardwareInfoReader
{
public:
    static HardwareInfoDocument read();
    // The same with another report writer (a fixture tree, a failing writer).
    static HardwareInfoDocument read(const hwinfo::HardwareReportCalls& calls);

    static const tinyxml2::XMLElement* findPropertyByEntry(const tinyxml2::XMLElement* element, const char* label);
    static const tinyxml2::XMLElement* findPropertyByType(const tinyxml2::XMLElement* element, const char* type);
    static const tinyxml2::XMLElement* findSubNode(const tinyxml2::XMLElement* element, const char* name);
    static bool isFeaturePresent(const tinyxml2::XMLElement* element, const char* label);

private:
    HardwareInfoReader();
    void init(const hwinfo::HardwareReportCalls& calls);
    HardwareInfoDocument build() const;

    json::Value osSection() const;
    json::Value motherboardSection() const;
    json::Value memorySection() const;
    json::Value diskSection() const;
    json::Value networkSection() const;
    json::Value cpuSection() const;
    json::Value gpuSection() const;
    json::Value displaySection() const;
    json::Value audioSection() const;
    const tinyxml2::XMLElement* device(const char* name) const;

    bool ok = false;
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* computer = nullptr;
    const tinyxml2::XMLElement* subNodes = nullptr;
};

#pragma once

#include "json/Json.h"
#include <string>

// The four lines of the launcher's hardware screen.
struct HardwareSummary
{
    std::string cpu;    // processor name
    std::string gpu;    // first graphics adapter: driver and processor clock
    std::string os;     // operating-system type
    std::string memory; // total, type and timing
};

// Describes this computer once, in the constructor: runs the hardware-information reader (which
// writes the report "hwinfo" into the working directory) and reads the summary from its document the
// way result files are read. Slow: the launcher builds it on a background task.
class HWInfo
{
  public:
    HWInfo();
    virtual ~HWInfo();

    // {"hardware": the hardware description}; the description is an empty object when none could be made.
    static json::Value readHardwareDocument();
    void extractSummary(const json::Value& document);
    HardwareSummary getSummary() const;

  private:
    std::string cpu;
    std::string gpu;
    std::string os;
    std::string memory;
};

/*
 * Fills the computer node with the host name and an operating-system line that joins the
 * distribution's pretty name with the kernel release.
 */
#include "hwinfo/ReportSections.h"

#include <sstream>

namespace hwinfo
{

namespace
{

// PRETTY_NAME of os-release, its quotes removed.
std::string distributionName(const SystemFiles& files)
{
    std::optional<std::string> release = files.read("etc/os-release");
    if (!release)
        release = files.read("usr/lib/os-release");
    if (!release)
        return {};
    std::istringstream lines(*release);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        // 12 is the length of "PRETTY_NAME="; only the first such line counts, and a value wrapped
        // in matching quotes, such as "\"My Distro 2\"", loses them.
        std::string value = trim(std::string_view(line).substr(12));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

void describeComputer(ReportNode computer, const SystemFiles& files)
{
    computer.property("Computer Name", files.text("proc/sys/kernel/hostname"));

    const std::string distribution = distributionName(files);
    const std::string kernel = files.text("proc/sys/kernel/osrelease");
    std::string system;
    if (!kernel.empty())
        system = "Linux " + kernel;
    // With both parts the line reads "My Distro 2, Linux 6.1"; with one it is that part alone, and
    // with neither the property gets empty text.
    if (!distribution.empty())
        system = system.empty() ? distribution : distribution + ", " + system;
    computer.property("Operating System", system);
}

} // namespace hwinfo

/*
 * Adds a SOUND element when proc/asound/cards can be read, then one SubNode for each card line in
 * it. The card number before '[' names the card's folder under sys/class/sound, from which
 * hardwareId, driverName and driverVersion fill the remaining properties.
 */
#include "hwinfo/DeviceFacts.h"
#include "hwinfo/ReportSections.h"

#include <sstream>

namespace hwinfo
{

void describeSound(ReportNode subNodes, const SystemFiles& files)
{
    const std::optional<std::string> cards = files.read("proc/asound/cards");
    if (!cards)
        return;
    ReportNode sound = subNodes.element("SOUND");
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH", then a line with the long name.
    std::istringstream lines(*cards);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t open = line.find('['), close = line.find("]:"), dash = line.find(" - ", close);
        // Lines without '[', "]:" and a " - " after it, such as the long-name line, are skipped.
        // For " 0 [PCH ]: HDA-Intel - HDA Intel PCH" the number is "0" and the name is "HDA Intel
        // PCH".
        if (open == std::string::npos || close == std::string::npos || dash == std::string::npos || close < open)
            continue;
        const std::string number = trim(std::string_view(line).substr(0, open));
        const std::string name = trim(std::string_view(line).substr(dash + 3));
        if (number.empty() || name.empty())
            continue;
        const std::string device = "sys/class/sound/card" + number + "/device";
        ReportNode card = sound.subNode(name);
        card.property("Audio Adapter", name);
        card.property("Audio Controller Hardware ID", hardwareId(files, device));
        card.property("Driver Description", driverName(files, device));
        card.property("Driver Version", driverVersion(files, device));
    }
}

} // namespace hwinfo

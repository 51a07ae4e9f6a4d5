#pragma once

#include <string>
#include <string_view>

namespace tinyxml2
{
class XMLElement;
}

namespace hwinfo
{

// One element of the hardware report under construction: a device class, or a "SubNode".
class ReportNode
{
public:
    explicit ReportNode(tinyxml2::XMLElement* element);

    // A child element for a device class ("CPU", "MEMORY", ...).
    ReportNode element(const char* name);
    // A "SubNode" child with its "NodeName".
    ReportNode subNode(std::string_view name);
    // A "Property" with its "Entry", optional "PropertyType" and "Description". What is not known
    // is left out, so an empty value adds nothing.
    void property(const char* entry, std::string_view value, const char* type = nullptr);
    // "Present" or "Not Present".
    void feature(const char* entry, bool present);

private:
    tinyxml2::XMLElement* node;
};

} // namespace hwinfo

#include "hwinfo/ReportNode.h"

#include <tinyxml2.h>

namespace hwinfo
{

namespace
{

void addText(tinyxml2::XMLElement* parent, const char* name, std::string_view text)
{
    tinyxml2::XMLElement* child = parent->InsertNewChildElement(name);
    child->SetText(std::string(text).c_str());
}

} // namespace

ReportNode::ReportNode(tinyxml2::XMLElement* element) : node(element) {}

ReportNode ReportNode::element(const char* name)
{
    return ReportNode(node->InsertNewChildElement(name));
}

ReportNode ReportNode::subNode(std::string_view name)
{
    tinyxml2::XMLElement* child = node->InsertNewChildElement("SubNode");
    addText(child, "NodeName", name);
    return ReportNode(child);
}

void ReportNode::property(const char* entry, std::string_view value, const char* type)
{
    if (value.empty())
        return;
    tinyxml2::XMLElement* child = node->InsertNewChildElement("Property");
    addText(child, "Entry", entry);
    if (type)
        addText(child, "PropertyType", type);
    addText(child, "Description", value);
}

void ReportNode::feature(const char* entry, bool present)
{
    property(entry, present ? "Present" : "Not Present");
}

} // namespace hwinfo

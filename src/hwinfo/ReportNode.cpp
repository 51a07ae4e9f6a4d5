/*
 * Builds the hardware report as a tinyxml2 element tree. Each ReportNode wraps one element that it
 * does not own, and element, subNode and property append children to it in the order they are
 * called. Every text that reaches the tree goes through addText, which first passes it through
 * cleanText so control characters and malformed UTF-8 become '?'. Properties with an empty value
 * are dropped, so callers can pass whatever a lookup returned without checking it first.
 */
#include "hwinfo/ReportNode.h"

#include <tinyxml2.h>

namespace hwinfo
{

namespace
{

// Firmware and device strings are not always text. Control characters and bytes that are no UTF-8
// become '?': a result file must stay readable JSON.
std::string cleanText(std::string_view text)
{
    std::string clean;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 1 for ASCII, 2 for 110xxxxx, 3 for 1110xxxx and
        // 4 for 11110xxx. A stray continuation byte, or a lead of 0xF8 and above, gets 0, which is
        // always invalid.
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // Leads 0xC0 and 0xC1 can only encode ASCII overlong, leads above 0xF4 would pass
        // U+10FFFF, and a sequence that runs past the end of the text is refused as well.
        bool valid = length != 0 && i + length <= text.size() && !(length == 2 && lead < 0xC2) && !(length == 4 && lead > 0xF4);
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length == 3)
        {
            const unsigned second = static_cast<unsigned char>(text[i + 1]);
            valid = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0);  // overlong, surrogates
        }
        if (valid && length == 4)
        {
            const unsigned second = static_cast<unsigned char>(text[i + 1]);
            // After 0xF0 a second byte below 0x90 is overlong, and after 0xF4 one of 0x90 or more
            // goes past U+10FFFF.
            valid = !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
        }
        // Only the bad lead byte is replaced and skipped, so the bytes after it are checked again:
        // "\xC3A" becomes "?A". Tab, newline and DEL become '?' too.
        if (!valid || (length == 1 && (lead < 0x20 || lead == 0x7F)))
        {
            clean += '?';
            ++i;
            continue;
        }
        clean.append(text.substr(i, length));
        i += length;
    }
    return clean;
}

void addText(tinyxml2::XMLElement* parent, const char* name, std::string_view text)
{
    tinyxml2::XMLElement* child = parent->InsertNewChildElement(name);
    child->SetText(cleanText(text).c_str());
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
    // With no type the Property has only its Entry and Description.
    if (type)
        addText(child, "PropertyType", type);
    addText(child, "Description", value);
}

void ReportNode::feature(const char* entry, bool present)
{
    // Both strings are non-empty, so a feature always adds a Property, unlike a property with an
    // empty value.
    property(entry, present ? "Present" : "Not Present");
}

} // namespace hwinfo

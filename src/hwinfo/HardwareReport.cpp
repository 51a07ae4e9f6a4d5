/*
 * Builds the XML hardware report from a HardwareSources, saves it with an atomic file write, and
 * wraps that writer as the two HardwareReportCalls. buildReport lays down the HWINFO root, then
 * the COMPUTER node and its SubNodes. Each section writer then adds its own element under
 * SubNodes, all reading the same SystemFiles view of the source root.
 */
#include "hwinfo/HardwareReport.h"

#include "hwinfo/ReportSections.h"
#include "platform/AtomicFile.h"

#include <tinyxml2.h>

namespace hwinfo
{

namespace
{

// This is the only width initialise accepts: 64 gives 0 and any other width gives 1.
constexpr int interfaceWidth = 64;

void buildReport(tinyxml2::XMLDocument& document, const HardwareSources& sources)
{
    const SystemFiles files(sources.root);
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement("HWINFO");
    document.InsertEndChild(root);
    ReportNode computer(root->InsertNewChildElement("COMPUTER"));
    describeComputer(computer, files);
    ReportNode subNodes = computer.element("SubNodes");
    describeProcessors(subNodes, files);
    describeMainboard(subNodes, files);
    describeMemory(subNodes, files);
    describeDrives(subNodes, files);
    describeNetwork(subNodes, files);
    // When graphicsDevices is unset, the graphics section gets an empty adapter list instead of a
    // call.
    describeGraphics(subNodes, files,
                     sources.graphicsDevices ? sources.graphicsDevices()
                                             : std::vector<GraphicsDriverDevice>{});
    describeMonitors(subNodes, files);
    describeSound(subNodes, files);
}

} // namespace

bool writeHardwareReport(const HardwareSources& sources, const std::string& fileName)
{
    tinyxml2::XMLDocument document;
    buildReport(document, sources);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);

    // CStrSize counts the closing null character, so one is taken off to keep it out of the file.
    return !platform::writeFileAtomically(fileName, std::string_view(printer.CStr(), printer.CStrSize() - 1));
}

HardwareReportCalls hardwareReportCalls(HardwareSources sources)
{
    HardwareReportCalls calls;
    calls.initialise = [](int width) { return width == interfaceWidth ? 0 : 1; };
    // The sources are moved into the lambda, so the calls keep their own copy after the argument
    // is gone. A null file name writes nothing, and the result of the write is dropped.
    calls.writeReport = [sources = std::move(sources)](const char* fileName)
    {
        if (fileName)
            writeHardwareReport(sources, fileName);
    };
    return calls;
}

} // namespace hwinfo

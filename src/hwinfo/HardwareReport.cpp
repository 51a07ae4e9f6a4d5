#include "hwinfo/HardwareReport.h"

#include "hwinfo/ReportSections.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace hwinfo
{

namespace
{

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
    describeGraphics(subNodes, files,
                     sources.graphicsDevices ? sources.graphicsDevices() : std::vector<GraphicsDriverDevice>{});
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

    std::string temporary = fileName + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    fchmod(descriptor, 0644);
    std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(descriptor, "wb"), &std::fclose);
    if (!file)
    {
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }
    const size_t size = static_cast<size_t>(printer.CStrSize() - 1);
    const bool written = std::fwrite(printer.CStr(), 1, size, file.get()) == size && std::fflush(file.get()) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), fileName.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

HardwareReportCalls hardwareReportCalls(HardwareSources sources)
{
    HardwareReportCalls calls;
    calls.initialise = [](int width) { return width == interfaceWidth ? 0 : 1; };
    calls.writeReport = [sources = std::move(sources)](const char* fileName) {
        if (fileName)
            writeHardwareReport(sources, fileName);
    };
    return calls;
}

} // namespace hwinfo

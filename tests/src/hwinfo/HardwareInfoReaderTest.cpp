/*
 * Tests HardwareInfoReader::read against report writers faked through HardwareReportCalls, whose
 * initialise answers a chosen result and whose writeReport writes a chosen XML text into the file
 * name it is handed. The helpers build that text from HWINFO, COMPUTER, SubNodes, SubNode and
 * Property elements, and each test compares the JSON the reader returns. The cases cover a refused
 * or missing writer, unusable text, a stale file from an earlier run, properties lacking their
 * texts, how processor data is ordered and converted, exact label matching, and two readers
 * sharing one working folder. Each test runs in a WorkingFolder, since the report file is written
 * into the working directory.
 */
#include "hwinfo/HardwareInfoReader.h"

#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <chrono>
#include <optional>
#include <thread>

namespace
{

void writeFile(const char* name, const std::string& text)
{
    // Opened in binary so the text lands byte for byte with no line-ending translation; the stream
    // is a temporary, so it is flushed and closed by the end of this statement.
    std::ofstream(name, std::ios::binary) << text;
}

// A report writer that writes the given text, or nothing at all.
hwinfo::HardwareReportCalls writerOf(std::optional<std::string> report, int initResult = 0)
{
    hwinfo::HardwareReportCalls calls;
    // initialise answers initResult only when called with 64 and -1 for any other argument, so a
    // reader asking for another value sees a failure.
    calls.initialise = [initResult](int width) { return width == 64 ? initResult : -1; };
    // An empty optional writes no file at all, unlike an empty string, which writes an empty file;
    // the tests rely on both cases.
    calls.writeReport = [report](const char* name) {
        if (report)
            writeFile(name, *report);
    };
    return calls;
}

std::string reportWith(const std::string& subNodes, const std::string& computer = "")
{
    return "<?xml version=\"1.0\"?>\n<HWINFO><COMPUTER>" + computer + "<SubNodes>" + subNodes +
           "</SubNodes></COMPUTER></HWINFO>\n";
}

std::string property(const std::string& entry, const std::string& value, const std::string& type = "")
{
    // With no type the PropertyType element is left out entirely rather than written empty.
    return "<Property><Entry>" + entry + "</Entry>" + (type.empty() ? "" : "<PropertyType>" + type + "</PropertyType>") +
           "<Description>" + value + "</Description></Property>";
}

std::string subNode(const std::string& name, const std::string& content)
{
    return "<SubNode><NodeName>" + name + "</NodeName>" + content + "</SubNode>";
}

// The answer expected when the writer works but its report yields nothing: all nine section keys,
// each an empty object. It is parsed once with a null error pointer.
const json::Value nineEmptySections = json::parse(
    R"({"audio": {}, "cpu": {}, "disk": {}, "display": {}, "gpu": {}, "memory": {}, "motherboard": {}, "network": {}, "os": {}})",
    nullptr);

TEST(HardwareInfoReader, RefusedOrMissingWriterGivesAnEmptyObject)
{
    WorkingFolder folder;
    hwinfo::HardwareReportCalls missing;
    // Runs twice: once with a writer that would produce a valid report, once with default calls
    // whose members are all empty.
    for (const hwinfo::HardwareReportCalls& calls : {writerOf(reportWith("")), missing})
    {
        hwinfo::HardwareReportCalls refused = calls;
        // Only a set initialise is replaced by one returning 1, so the missing writer stays
        // missing; both must give an object with no keys at all, unlike the nine empty sections of
        // an unusable report.
        if (refused.initialise)
            refused.initialise = [](int) { return 1; };
        const HardwareInfoDocument document = HardwareInfoReader::read(refused);
        EXPECT_TRUE(document.is_object());
        EXPECT_TRUE(document.empty()) << document.dump();
    }
}

TEST(HardwareInfoReader, UnusableReportGivesNineEmptySections)
{
    // Here initialise succeeds, so even an absent, empty, cut-off, wrongly rooted or COMPUTER-less
    // report still gives all nine sections.
    const std::optional<std::string> reports[] = {
        std::nullopt,  // the writer wrote nothing
        "",
        "<HWINFO><COMPUTER><SubNodes>",  // cut short
        "<OTHER><COMPUTER/></OTHER>",
        "<HWINFO/>",
    };
    for (const std::optional<std::string>& report : reports)
    {
        // A fresh folder per case, so no file written for the previous report is there to be read
        // for the next.
        WorkingFolder folder;
        EXPECT_EQ(HardwareInfoReader::read(writerOf(report)), nineEmptySections) << report.value_or("(none)");
    }
}

TEST(HardwareInfoReader, ReportOfAnEarlierRunIsNeverReadAsCurrent)
{
    WorkingFolder folder;
    // A report file is already present under the name hwinfo, and this writer writes nothing; the
    // reader must answer empty sections rather than the old cores count.
    writeFile("hwinfo", reportWith("<CPU>" + property("Number Of Logical Processors", "8") + "</CPU>"));
    EXPECT_EQ(HardwareInfoReader::read(writerOf(std::nullopt)), nineEmptySections);
}

TEST(HardwareInfoReader, MissingTextsAreLeftOutWithoutHarm)
{
    WorkingFolder folder;
    // Each property lacks a part: all children, a filled Entry, any Entry (only an empty
    // PropertyType), the Description, or a filled Description.
    const std::string broken = "<Property/>"                                        // nothing in it
                               "<Property><Entry/><Description>x</Description></Property>"
                               "<Property><PropertyType/><Description>y</Description></Property>"
                               "<Property><Entry>Memory Type</Entry></Property>"   // no Description
                               "<Property><Entry>Module Size</Entry><Description/></Property>";
    // The broken set goes into every section, into their sub-nodes and into COMPUTER itself; each
    // counted sub-node still gives one empty module, and sections with nothing else stay empty
    // objects.
    const std::string report = reportWith(
        "<MOBO>" + broken + "</MOBO>"
        "<MEMORY>" + broken + "<SubNode>" + broken + "</SubNode><SubNode><NodeName/></SubNode></MEMORY>"
        "<DRIVES><SubNode/>" + subNode("IDE Drives", "<SubNode>" + broken + "</SubNode>") + "</DRIVES>"
        "<CPU>" + broken + "<SubNode>" + broken + property("MMX Technology", "") + "</SubNode></CPU>"
        "<VIDEO><SubNode>" + broken + "</SubNode></VIDEO>",
        broken);
    const HardwareInfoDocument document = HardwareInfoReader::read(writerOf(report));
    EXPECT_EQ(document["os"], json::Value::object());
    EXPECT_EQ(document["motherboard"], json::Value::object());
    EXPECT_EQ(document["memory"], json::parse(R"({"modules": [{}, {}]})", nullptr));
    // Only the sub-node inside "IDE Drives" counts, so the bare SubNode beside it adds no module.
    EXPECT_EQ(document["disk"], json::parse(R"({"modules": [{}]})", nullptr));
    // The MMX property with an empty description adds no extensions list to the module.
    EXPECT_EQ(document["cpu"], json::parse(R"({"modules": [{}]})", nullptr));
    EXPECT_EQ(document["gpu"], json::parse(R"({"modules": [{}]})", nullptr));
}

TEST(HardwareInfoReader, ProcessorModulesKeepDocumentOrderFeaturesAndNumbers)
{
    WorkingFolder folder;
    // The CPU_SPEED text is read as a single-precision number, so 3591.68 comes back as
    // 3591.679931640625; "3600 MHz" gives 3600 and the unreadable "fast" gives 0.
    const std::string first = property("Name", "First", "CPU_NAME") + property("Clock", "3591.68 MHz", "CPU_SPEED") +
                              property("CPU HFM (Maximum)", "3600 MHz") + property("CPU Turbo", "fast") +
                              property("Streaming SIMD Extensions 4.2", "Present") +
                              property("Streaming SIMD Extensions 3", "Not Present") +
                              property("MMX Technology", "Present");
    const std::string second = property("Name", "Second", "CPU_NAME") + property("Streaming SIMD Extensions", "Not Present");
    // The Other element between the two sub-nodes is skipped and the modules keep the order a then
    // b; cores sits on the section, outside any module. Extensions marked Present come out as mmx
    // then simd4.2, not in property order, and a module with none Present has no extensions key.
    const std::string report = reportWith("<CPU>" + property("Number Of Processors Cores", "6") + subNode("a", first) +
                                          "<Other/>" + subNode("b", second) + "</CPU>");
    const HardwareInfoDocument document = HardwareInfoReader::read(writerOf(report));
    EXPECT_EQ(document["cpu"], json::parse(R"({"cores": "6", "modules": [
        {"name": "First", "speed": 3591.679931640625, "speedMax": 3600, "speedTurbo": 0,
         "extensions": ["mmx", "simd4.2"]},
        {"name": "Second"}]})",
                                          nullptr));
}

TEST(HardwareInfoReader, DevicesAreFoundByExactLabelsAndNames)
{
    WorkingFolder folder;
    const std::string report = reportWith(
        "<MEMORY>" + property("Total Memory Size", "16 GBytes") + property("Total Memory Size [MB]", "16384") +
            subNode("Row: 0", property("Memory Type", "DDR4") + property("Module Size", "8 GBytes")) +
            subNode("Row: 1", property("Memory Type", "DDR5")) + "</MEMORY>"
        // Only the "IDE Drives" node holds the drives; labels compare byte for byte.
        "<DRIVES>" + subNode("Other Drives", subNode("x", "")) +
            subNode("IDE Drives", subNode("sda", property("drive model", "no") + property("Drive Model", "Disk"))) +
            "</DRIVES>",
        property("Computer Name", "box") + property("Computer Name", "second"));
    const HardwareInfoDocument document = HardwareInfoReader::read(writerOf(report));
    // Compared as written text, so the keys must come out in ascending byte order; the section's
    // type is the first row's, DDR4, and both totals are kept under separate keys.
    EXPECT_EQ(json::write(document["memory"]),
              R"({"modules": [{"amount": "8 GBytes", "type": "DDR4"}, {"type": "DDR5"}], "total": "16 GBytes", )"
              R"("total[MB]": "16384", "type": "DDR4"})");
    // Lower-case "drive model" is ignored and the module's name is its node name.
    EXPECT_EQ(document["disk"], json::parse(R"({"modules": [{"model": "Disk", "name": "sda"}]})", nullptr));
    // Of the two Computer Name properties only the first is kept.
    EXPECT_EQ(document["os"], json::parse(R"({"computerName": "box"})", nullptr));
}

} // namespace

namespace
{

// Two readers in one working directory (the launcher and the runner it started) each get their own
// report, never an empty one because the other removed or replaced the file in between.
TEST(HardwareInfoReader, ReadersSharingAFolderEachGetTheirOwnReport)
{
    WorkingFolder folder;
    // Each thread's writer names its own cores count and then waits 300 microseconds, leaving the
    // other thread time to write or remove the file before this read goes on; any other answer,
    // including an empty one, counts as wrong.
    const auto reader = [](const std::string& cores, int& wrong) {
        hwinfo::HardwareReportCalls calls = writerOf(reportWith("<CPU>" + property("Number Of Processors Cores", cores) + "</CPU>"));
        const auto write = calls.writeReport;
        calls.writeReport = [write](const char* name) {
            write(name);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        };
        // Thirty reads per thread widen the chance that the two overlap.
        for (int i = 0; i < 30; ++i)
            if (json::asString(HardwareInfoReader::read(calls)["cpu"]["cores"]) != cores)
                ++wrong;
    };
    int wrongFirst = 0, wrongSecond = 0;
    // std::thread copies its arguments, so the counters go through std::ref; each thread has its
    // own counter, so no lock is needed.
    std::thread first(reader, "1", std::ref(wrongFirst));
    std::thread second(reader, "2", std::ref(wrongSecond));
    first.join();
    second.join();
    EXPECT_EQ(wrongFirst, 0);
    EXPECT_EQ(wrongSecond, 0);
}

} // namespace

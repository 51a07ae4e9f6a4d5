/*
 * Adds a CPU element from /proc/cpuinfo with counts of packages, cores and logical processors,
 * then one node per physical package. readCpuInfo splits the file into key/value blocks, and
 * describeProcessors groups them into Packages by physical id. describePackage reports each
 * package's first processor, its cpufreq clocks, the sysfs caches shared across its processors,
 * and its instruction set flags. Packages hold pointers into the block vector, so that vector must
 * stay unchanged while they are in use.
 */
#include "hwinfo/DeviceFacts.h"
#include "hwinfo/ReportSections.h"

#include <map>
#include <set>
#include <sstream>

namespace hwinfo
{

namespace
{

using CpuBlock = std::map<std::string, std::string>;

// /proc/cpuinfo as one key/value block per logical processor.
std::vector<CpuBlock> readCpuInfo(const std::string& text)
{
    std::vector<CpuBlock> blocks;
    CpuBlock block;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t colon = line.find(':');
        // A blank line ends the current block, and a run of blank lines adds no empty blocks.
        if (trim(line).empty())
        {
            if (!block.empty())
                blocks.push_back(std::move(block));
            block.clear();
            continue;
        }
        if (colon == std::string::npos)
            continue;
        // Key and value are both trimmed. A key seen twice in one block keeps the later value.
        block[trim(std::string_view(line).substr(0, colon))] = trim(std::string_view(line).substr(colon + 1));
    }
    if (!block.empty())
        blocks.push_back(std::move(block));
    // Lines before the first "processor" (some architectures print a header block) are not a processor.
    std::erase_if(blocks, [](const CpuBlock& b) { return !b.contains("processor"); });
    return blocks;
}

std::string field(const CpuBlock& block, const char* key)
{
    const auto it = block.find(key);
    // A missing key gives an empty string, which callers treat as unknown.
    return it == block.end() ? std::string() : it->second;
}

// The brand text without trademark signs and the nominal clock: "Intel Core i7-8700K".
std::string processorName(std::string brand)
{
    // Each mark is removed wherever it occurs, not just the first time.
    for (const char* mark : {"(R)", "(r)", "(TM)", "(tm)"})
        for (size_t at; (at = brand.find(mark)) != std::string::npos;)
            brand.erase(at, std::string_view(mark).size());
    if (const size_t at = brand.find(" @ "); at != std::string::npos)
        brand.erase(at);
    std::string name;
    // Drops leading spaces and collapses runs of spaces to one. For example, "Brand(TM)  Model X
    // CPU @ 3.00GHz" becomes "Brand Model X CPU" here, then "Brand Model X" below.
    for (char ch : brand)
        if (ch != ' ' || (!name.empty() && name.back() != ' '))
            name += ch;
    name = trim(name);
    if (name.size() > 4 && name.ends_with(" CPU"))
        name.resize(name.size() - 4);
    return name;
}

// "32K" -> "32 KBytes", "12288K" -> "12 MBytes".
std::string cacheSizeText(const std::string& size)
{
    // Only sizes ending in K are converted; other texts pass through unchanged. 1536K is not a
    // whole number of megabytes, so it stays "1536 KBytes".
    if (size.empty() || size.back() != 'K')
        return size;
    const uint64_t kilobytes = toUnsigned(std::string_view(size).substr(0, size.size() - 1));
    if (kilobytes >= 1024 && kilobytes % 1024 == 0)
        return std::to_string(kilobytes / 1024) + " MBytes";
    return std::to_string(kilobytes) + " KBytes";
}

// One text per cache level: "Instruction: 6 x 32 KBytes, Data: 6 x 48 KBytes". Instances are told
// apart by the processors that share them.
std::map<std::string, std::string> describeCaches(const SystemFiles& files, const std::vector<std::string>& processors)
{
    struct Cache
    {
        std::string size;
        std::set<std::string> instances;
    };
    std::map<std::string, std::map<std::string, Cache>> levels;  // level -> type -> cache
    for (const std::string& processor : processors)
    {
        const std::string folder = "sys/devices/system/cpu/cpu" + processor + "/cache";
        for (const std::string& index : files.list(folder))
        {
            if (index.rfind("index", 0) != 0)
                continue;
            const std::string base = folder + "/" + index + "/";
            const std::string level = files.text(base + "level");
            const std::string type = files.text(base + "type");
            const std::string size = files.text(base + "size");
            if (level.empty() || type.empty() || size.empty())
                continue;
            // Each level and type keeps the size of the last processor read. The instance set
            // counts one cache per distinct sharing list: six data caches each shared by a pair
            // such as "0,6" or "1,7" give "Data: 6 x 48 KBytes".
            Cache& cache = levels[level][type];
            cache.size = cacheSizeText(size);
            const std::string sharedBy = files.text(base + "shared_cpu_list");
            // Without a sharing list, each processor counts as its own instance.
            cache.instances.insert(sharedBy.empty() ? processor : sharedBy);
        }
    }
    std::map<std::string, std::string> texts;
    for (const auto& [level, types] : levels)
    {
        std::string text;
        // Only these three types are reported, in this order. A type with any other name is
        // collected but left out.
        for (const char* type : {"Instruction", "Data", "Unified"})
        {
            const auto it = types.find(type);
            if (it == types.end())
                continue;
            if (!text.empty())
                text += ", ";
            text += std::string(type) + ": " + std::to_string(it->second.instances.size()) + " x " + it->second.size;
        }
        texts[level] = text;
    }
    return texts;
}

// Holds the logical processors of one physical package, in cpuinfo order, and the distinct core
// ids among them.
struct Package
{
    std::vector<const CpuBlock*> processors;
    std::set<std::string> cores;
};

void describePackage(ReportNode node, const SystemFiles& files, const Package& package)
{
    // The package must hold at least one processor; describeProcessors only creates a package by
    // adding a processor to it.
    const CpuBlock& first = *package.processors.front();
    const std::string brand = field(first, "model name");
    // Clocks are read only from the first processor's cpufreq folder and stand for the whole
    // package.
    const std::string cpuFolder = "sys/devices/system/cpu/cpu" + field(first, "processor") + "/cpufreq/";

    node.property("Processor Name", processorName(brand), "CPU_NAME");

    // The frequency driver's figures when there is one; without it the kernel's one clock figure is
    // the fixed nominal clock (virtual machines, no frequency scaling).
    const uint64_t base = toUnsigned(files.text(cpuFolder + "base_frequency"));
    const uint64_t maximum = toUnsigned(files.text(cpuFolder + "cpuinfo_max_freq"));
    // When base_frequency is present, it is the nominal clock and a higher cpuinfo_max_freq is the
    // turbo. Without base_frequency, the maximum becomes the nominal clock and no turbo is
    // reported.
    const uint64_t nominal = base ? base : maximum;
    const std::string clock = field(first, "cpu MHz");
    // The cpuinfo clock text, with " MHz" added, is used only when neither cpufreq file gives a
    // nonzero figure.
    node.property("Original Processor Frequency", nominal ? megahertzText(nominal) : clock.empty() ? "" : clock + " MHz",
                  "CPU_SPEED");
    if (nominal)
        node.property("CPU HFM (Maximum)", megahertzText(nominal));
    if (base && maximum > base)
        node.property("CPU Turbo", megahertzText(maximum));

    node.property("CPU Brand Name", brand);
    node.property("CPU Vendor", field(first, "vendor_id"));
    node.property("CPU Stepping", field(first, "stepping"));
    node.property("Microcode Update Revision", field(first, "microcode"));

    std::vector<std::string> numbers;
    for (const CpuBlock* processor : package.processors)
        numbers.push_back(field(*processor, "processor"));
    const std::map<std::string, std::string> caches = describeCaches(files, numbers);
    // Levels are written in order from L1 to L4, and a level with no readable cache is left out.
    for (const char* level : {"1", "2", "3", "4"})
        if (const auto it = caches.find(level); it != caches.end())
            node.property((std::string("L") + level + " Cache").c_str(), it->second);

    const auto flagsIt = first.find("flags");
    // Without a flags line, no feature entries are written at all, not even absent ones.
    if (flagsIt == first.end())
        return;
    std::set<std::string> flags;
    std::istringstream words(flagsIt->second);
    for (std::string word; words >> word;)
        flags.insert(word);
    node.feature("FPU on Chip", flags.contains("fpu"));
    node.feature("MMX Technology", flags.contains("mmx"));
    node.feature("Streaming SIMD Extensions", flags.contains("sse"));
    node.feature("Streaming SIMD Extensions 2", flags.contains("sse2"));
    // The flag "pni" is read as SSE3.
    node.feature("Streaming SIMD Extensions 3", flags.contains("pni"));
    node.feature("Supplemental Streaming SIMD Extensions 3", flags.contains("ssse3"));
    // SSE4 is the family that SSE4.1 opens.
    node.feature("Streaming SIMD Extensions 4", flags.contains("sse4_1"));
    node.feature("Streaming SIMD Extensions 4.1", flags.contains("sse4_1"));
    node.feature("Streaming SIMD Extensions 4.2", flags.contains("sse4_2"));
    node.feature("Enhanced SpeedStep Technology", flags.contains("est"));
}

} // namespace

void describeProcessors(ReportNode subNodes, const SystemFiles& files)
{
    const std::optional<std::string> cpuInfo = files.read("proc/cpuinfo");
    // An unreadable cpuinfo leaves out the CPU element; a file with no processor block leaves it
    // empty.
    if (!cpuInfo)
        return;
    const std::vector<CpuBlock> blocks = readCpuInfo(*cpuInfo);
    ReportNode cpu = subNodes.element("CPU");
    if (blocks.empty())
        return;

    // Without "physical id" (some virtual machines, most ARM kernels) the kernel tells of one package.
    std::map<uint64_t, Package> packages;
    size_t coreCount = 0;
    for (const CpuBlock& block : blocks)
    {
        const std::string physical = field(block, "physical id");
        // Blocks with no physical id all map to the same key, so together they form one package.
        Package& package = packages[toUnsigned(physical)];
        package.processors.push_back(&block);
        const std::string core = field(block, "core id");
        package.cores.insert(core.empty() ? field(block, "processor") : core);
    }
    for (const auto& [id, package] : packages)
        coreCount += package.cores.size();

    cpu.property("Number Of Processor Packages (Physical)", std::to_string(packages.size()));
    cpu.property("Number Of Processors Cores", std::to_string(coreCount));
    cpu.property("Number Of Logical Processors", std::to_string(blocks.size()));
    for (const auto& [id, package] : packages)
    {
        const std::string name = processorName(field(*package.processors.front(), "model name"));
        // A package with no model name is named by its physical id, such as "Processor 0".
        describePackage(cpu.subNode(name.empty() ? "Processor " + std::to_string(id) : name), files, package);
    }
}

} // namespace hwinfo

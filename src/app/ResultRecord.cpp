/*
 * Holds one loop's measurements and settings, filled in through setters, and turns them into the
 * result JSON document. toJson assembles the hardware, software, frames, result and configuration
 * sections, plus the device name from runnerInfo(). toText writes that document, with the hardware
 * read and the time taken at the moment of the call. The graphics API is copied from runnerInfo()
 * when the record is made, so a record made before the runner set it reports Undefined. The
 * configuration store is only pointed to, so it must outlive the record's last toJson call.
 */
#include "app/ResultRecord.h"

#include "app/ConfigVariableStore.h"
#include "app/FrameStatistics.h"
#include "app/Logger.h"
#include "hwinfo/HardwareInfoReader.h"

namespace
{
constexpr const char* buildIdentifier = "2102095252f040faa6c6bee4492486e320be3d62";
constexpr const char* hardwareMissing = "Hardware info missing. Did you run as Administrator?";

template <typename T> std::string settingText(const ConfigVariableStore& store, const char* name)
{
    // A setting the store does not return gives an empty string.
    const TypedConfigVariable<T>* variable = store.get<T>(name);
    return variable ? variable->toString() : std::string();
}

std::string ctimeText(std::time_t when)
{
    char buffer[64] = {};
    // The text from ctime_r ends with a newline, which stays in testDate; a failed conversion
    // gives an empty string.
    return ctime_r(&when, buffer) ? std::string(buffer) : std::string();
}
} // namespace

ResultRecord::ResultRecord() : api(runnerInfo().api) {}

void ResultRecord::setFrames(uint64_t count, const std::vector<uint64_t>& times)
{
    frameCount = count;
    // The count is kept as given and need not equal the number of frame times.
    frameTimes = times;
}

void ResultRecord::setWorkGroupSize(uint32_t x, uint32_t y, uint32_t z)
{
    workGroupSize[0] = x;
    workGroupSize[1] = y;
    workGroupSize[2] = z;
}

json::Value ResultRecord::configurationJson() const
{
    json::Value object = json::Value::object();
    // Without a store, the configuration section is an empty object.
    if (!configuration)
        return object;
    const ConfigVariableStore& store = *configuration;
    object["computeWorkGroupSize"] = std::to_string(workGroupSize[0]) + ", " +
                                     std::to_string(workGroupSize[1]) + " , " +
                                     std::to_string(workGroupSize[2]);
    object["contentQuality"] = settingText<std::string>(store, "RenderPipeline");
    object["filePath"] = filePath;
    object["fullscreen"] = settingText<bool>(store, "Fullscreen");
    object["reportPath"] = settingText<std::string>(store, "ReportPath");
    object["resolution"] = settingText<Int2>(store, "RenderResolution");
    object["testType"] = settingText<std::string>(store, "TestType");
    object["textureCompression"] = settingText<std::string>(store, "TextureCompression");
    // Only non-OpenGL runs get this key: bit 0 of useCommandStreams set gives "False", and clear
    // gives "True".
    if (api != RunnerApi::OpenGL)
        object["useVulkanSecondaryCommandBuffers"] = (useCommandStreams & 1) ? "False" : "True";
    // Vertical sync follows demo mode, not the "VerticalSync" setting.
    object["verticalSync"] = settingText<bool>(store, "DemoMode");
    object["windowResolution"] = settingText<Int2>(store, "Resolution");
    return object;
}

json::Value ResultRecord::framesJson() const
{
    json::Value times = json::Value::array();
    for (uint64_t t : frameTimes)
        times.push_back(t);
    json::Value object = json::Value::object();
    object["count"] = frameCount;
    object["frameTimes"] = std::move(times);
    return object;
}

json::Value ResultRecord::resultJson(std::time_t testDate) const
{
    json::Value object = json::Value::object();
    // With no frame times the result section is empty, so the statistics, id, date and url are all
    // left out.
    if (frameTimes.empty())
        return object;
    const FrameStatistics s = computeFrameStatistics(frameTimes);
    object["95Percentile"] = s.percentile95;
    object["98Percentile"] = s.percentile98;
    object["arithmeticAverage"] = s.arithmeticAverage;
    object["averageFPS"] = s.averageFPS;
    object["frametimeMedian"] = s.frametimeMedian;
    object["geometricAverage"] = s.geometricAverage;
    // A submission id of UINT32_MAX, the default after a failed upload, is written as -1.
    object["id"] = static_cast<int32_t>(submissionId);
    object["maxFPS"] = s.maxFPS;
    object["maxFrametime"] = s.maxFrametime;
    object["minFPS"] = s.minFPS;
    object["minFrametime"] = s.minFrametime;
    object["score"] = s.score;
    object["testDate"] = ctimeText(testDate);
    object["url"] = referenceUrl;
    return object;
}

json::Value ResultRecord::softwareJson() const
{
    json::Value object = json::Value::object();
    object["api"] = apiName(api);
    object["build"] = buildIdentifier;
    object["name"] = name;
    object["sub"] = sub;
    object["version"] = version;
    return object;
}

json::Value ResultRecord::toJson(const json::Value& hardware, std::time_t testDate) const
{
    json::Value document = json::Value::object();
    // A non-object or empty description is replaced by an error object and logged as an Error, so
    // the document always has a hardware key.
    if (hardware.is_object() && !hardware.empty())
        document["hardware"] = hardware;
    else
    {
        Logger::instance().log(LogLevel::Error, 2048, "%s", hardwareMissing);
        document["hardware"] = json::Value{{"error", hardwareMissing}};
    }
    document["software"] = softwareJson();
    document["frames"] = framesJson();
    document["result"] = resultJson(testDate);
    document["configuration"] = configurationJson();
    document["usedDeviceName"] = runnerInfo().deviceName;
    // The vendor string is written only for OpenGL runs.
    if (api == RunnerApi::OpenGL)
        document["glVendor"] = runnerInfo().glVendor;
    return document;
}

json::Value ResultRecord::toJson() const
{
    return toJson(HardwareInfoReader::read(), std::time(nullptr));
}

std::string ResultRecord::toText() const
{
    return json::write(toJson());
}

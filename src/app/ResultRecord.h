#pragma once

#include "app/RunnerInfo.h"

#include "json/Json.h"
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class ConfigVariableStore;

// One loop's measurements and settings, and the result document made from them.
class ResultRecord
{
  public:
    ResultRecord();
    virtual ~ResultRecord() = default;

    void setFilePath(const std::string& value) { filePath = value; }
    void setVersion(const std::string& value) { version = value; }
    void setName(const std::string& value) { name = value; }
    void setSub(const std::string& value) { sub = value; }
    void setFrames(uint64_t count, const std::vector<uint64_t>& times);
    void setConfiguration(const ConfigVariableStore* store) { configuration = store; }
    void setUseCommandStreams(uint32_t value) { useCommandStreams = value; }
    void setWorkGroupSize(uint32_t x, uint32_t y, uint32_t z);
    void setSubmissionId(uint32_t value) { submissionId = value; }
    void setReferenceUrl(const std::string& value) { referenceUrl = value; }

    // The document with the hardware description read now and the current local time.
    json::Value toJson() const;
    std::string toText() const;
    // The same with a given hardware description (an empty one gives the "error" object) and date.
    json::Value toJson(const json::Value& hardware, std::time_t testDate) const;

    json::Value configurationJson() const;
    json::Value framesJson() const;
    json::Value resultJson(std::time_t testDate) const;
    json::Value softwareJson() const;

  private:
    std::string filePath;
    std::string version;
    std::string name;
    std::string sub;
    RunnerApi api = RunnerApi::Undefined;
    const ConfigVariableStore* configuration = nullptr;
    uint32_t useCommandStreams = 0;
    std::vector<uint64_t> frameTimes;
    uint64_t frameCount = 0;
    uint32_t workGroupSize[3] = {0, 0, 0};
    uint32_t submissionId = 0;
    std::string referenceUrl;
};

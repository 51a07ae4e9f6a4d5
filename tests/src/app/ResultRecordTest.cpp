/*
 * Tests the JSON document that ResultRecord::toJson builds. The fixture fixes the time zone, the
 * process-wide runnerInfo and a settings store, and filledRecord fills a record and points it at
 * that store. Each test then compares written JSON or single members: the full text of one record,
 * a loop with no frames, the submission id and link, an infinite rate, a record with no settings,
 * and the OpenGL runner's variant. TearDown resets runnerInfo because it is shared by the whole
 * process.
 */
#include "app/ResultRecord.h"

#include "app/ConfigVariableStore.h"
#include "app/FrameStatistics.h"
#include "app/RunnerInfo.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
constexpr std::time_t testDate = 1796938895; // Thu Dec 10 21:41:35 2026 UTC

class ResultRecordTest : public testing::Test
{
  protected:
    // These are the settings read for the configuration section. RenderResolution is written as
    // "resolution", Resolution as "windowResolution" and RenderPipeline as "contentQuality".
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        // The third field stays empty for the Vulkan runner. In the OpenGL case it is the vendor,
        // written as "glVendor".
        runnerInfo() = RunnerInfo{RunnerApi::Vulkan, "llvmpipe (LLVM 15.0.6, 256 bits)", ""};
        store.add<std::string>("RenderPipeline", "highend");
        store.add<bool>("Fullscreen", false);
        store.add<std::string>("ReportPath", "results/run_${LOOP_COUNT}.json");
        store.add<Int2>("RenderResolution", Int2{1920, 1080});
        store.add<std::string>("TestType", "Custom");
        store.add<std::string>("TextureCompression", "astc");
        store.add<bool>("DemoMode", false);
        store.add<bool>("VerticalSync", true);
        store.add<Int2>("Resolution", Int2{1280, 720});
    }
    void TearDown() override { runnerInfo() = RunnerInfo{}; }

    ResultRecord filledRecord(const std::vector<uint64_t>& frames)
    {
        ResultRecord record;
        record.setFilePath("assets/vzp/high_astc.vzp");
        record.setVersion("1.0");
        record.setName("Corvane GPU");
        record.setSub("");
        // The count is kept apart from the list of frame times: the document says 117 frames but
        // holds only the three times given.
        record.setFrames(117, frames);
        // The record keeps a pointer to the fixture's store, so the store must outlive every
        // record made from it.
        record.setConfiguration(&store);
        // 0 is written as "True" for useVulkanSecondaryCommandBuffers, and 1 as "False".
        record.setUseCommandStreams(0);
        record.setWorkGroupSize(64, 1, 1);
        return record;
    }

    ConfigVariableStore store;
};

std::string number(double value)
{
    char text[64];
    // Seventeen significant digits print a double exactly, so the expected text can compare
    // geometricAverage without writing its digits out by hand.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}
} // namespace

TEST_F(ResultRecordTest, DocumentTextOfAFixedRecord)
{
    // A frame of 3 s shows that times are kept whole, beyond 32 bits.
    const std::vector<uint64_t> frames = {20'000'000, 10'000'000, 3'000'000'000};
    const ResultRecord record = filledRecord(frames);
    // Trace: the mean is (20M + 10M + 3000M) / 3 = 1010M ns, so averageFPS is 1e9 / 1010M, about
    // 0.990. maxFPS is 1e9 / 10M = 100, minFPS is 1e9 / 3000M, the median of the sorted times is
    // 20M, and both percentiles land on 3000M. The empty hardware object given to toJson becomes
    // an error entry.
    const std::string expected =
        R"({"configuration": {"computeWorkGroupSize": "64, 1 , 1", "contentQuality": "highend", )"
        R"("filePath": "assets/vzp/high_astc.vzp", "fullscreen": "false", )"
        R"("reportPath": "results/run_${LOOP_COUNT}.json", "resolution": "1920x1080", "testType": "Custom", )"
        R"("textureCompression": "astc", "useVulkanSecondaryCommandBuffers": "True", "verticalSync": "false", )"
        R"("windowResolution": "1280x720"}, )"
        R"("frames": {"count": 117, "frameTimes": [20000000, 10000000, 3000000000]}, )"
        R"("hardware": {"error": "Hardware info missing. Did you run as Administrator?"}, )"
        R"("result": {"95Percentile": 3000000000, "98Percentile": 3000000000, "arithmeticAverage": 1010000000, )"
        R"("averageFPS": 0.99009900990099009, "frametimeMedian": 20000000, "geometricAverage": )" +
        number(geometricMean(frames)) +
        R"(, "id": 0, "maxFPS": 100, "maxFrametime": 3000000000, "minFPS": 0.33333333333333331, )"
        R"("minFrametime": 10000000, "score": 99, "testDate": "Thu Dec 10 21:41:35 2026\n", "url": ""}, )"
        R"("software": {"api": "Vulkan 1.0", "build": "2102095252f040faa6c6bee4492486e320be3d62", )"
        R"("name": "Corvane GPU", "sub": "", "version": "1.0"}, )"
        R"x("usedDeviceName": "llvmpipe (LLVM 15.0.6, 256 bits)"})x";
    EXPECT_EQ(json::write(record.toJson(json::Value::object(), testDate)), expected);
}

TEST_F(ResultRecordTest, LoopWithoutFramesHasAnEmptyResult)
{
    ResultRecord record = filledRecord({});
    // Resetting with a count of 0 and no times leaves "result" as an empty object.
    record.setFrames(0, {});
    const json::Value document = record.toJson(json::Value{{"cpu", "x"}}, testDate);
    EXPECT_EQ(json::write(document["result"]), "{}");
    EXPECT_EQ(json::write(document["frames"]), R"({"count": 0, "frameTimes": []})");
    // A hardware object that is not empty is written as it was given.
    EXPECT_EQ(json::write(document["hardware"]), R"({"cpu": "x"})");
}

TEST_F(ResultRecordTest, UploadAnswerFlagsAndRunnerVariants)
{
    ResultRecord uploaded = filledRecord({16'000'000});
    // UINT32_MAX is written as id -1.
    uploaded.setSubmissionId(UINT32_MAX); // an upload that got no answer
    uploaded.setUseCommandStreams(1);
    json::Value document = uploaded.toJson(json::Value::object(), testDate);
    EXPECT_EQ(json::asInt(document["result"]["id"]), -1);
    EXPECT_EQ(json::asString(document["configuration"]["useVulkanSecondaryCommandBuffers"]), "False");
    uploaded.setSubmissionId(42);
    uploaded.setReferenceUrl("https://example.test/42");
    document = uploaded.toJson(json::Value::object(), testDate);
    EXPECT_EQ(json::asInt(document["result"]["id"]), 42);
    EXPECT_EQ(json::asString(document["result"]["url"]), "https://example.test/42");

    // A zero frame time makes the fastest rate infinite, written as null.
    EXPECT_EQ(json::write(filledRecord({0, 5}).toJson(json::Value::object(), testDate)["result"]["maxFPS"]),
              "null");

    // Without settings the configuration is empty.
    ResultRecord bare;
    EXPECT_EQ(json::write(bare.configurationJson()), "{}");

    // The OpenGL runner reports its vendor and has no secondary command buffers.
    runnerInfo() = RunnerInfo{RunnerApi::OpenGL, "llvmpipe", "Mesa"};
    const json::Value gl = filledRecord({1}).toJson(json::Value::object(), testDate);
    EXPECT_EQ(json::asString(gl["software"]["api"]), "OpenGL 4.3");
    EXPECT_EQ(json::asString(gl["glVendor"]), "Mesa");
    EXPECT_FALSE(gl["configuration"].contains("useVulkanSecondaryCommandBuffers"));
    // These are the Vulkan configuration's 11 keys without useVulkanSecondaryCommandBuffers.
    EXPECT_EQ(gl["configuration"].size(), 10u);
}

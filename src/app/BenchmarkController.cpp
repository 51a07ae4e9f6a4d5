#include "app/BenchmarkController.h"

#include "app/Application.h"
#include "app/BenchmarkHost.h"
#include "app/ConfigVariableStore.h"
#include "app/Logger.h"
#include "app/ResultFile.h"
#include "app/ResultRecord.h"
#include "app/WindowApplication.h"

namespace
{
constexpr uint64_t untimedFrames = 3; // the first frames of a loop warm up and are not timed
constexpr uint32_t benchmarkTileCount = 64;

const ConfigVariableStore& settings()
{
    return ConfigVariableStore::instance();
}
} // namespace

BenchmarkController::BenchmarkController() = default;

BenchmarkController::~BenchmarkController()
{
    for (const InputListener& listener : debugKeys)
        keyboard->removeListener(listener);
}

bool BenchmarkController::toggleFreeCamera()
{
    host->toggleFreeCamera();
    return false;
}

// The overlay, its panels and the free camera (made by the engine through the host), then the debug
// keys: each fires on release without modifiers and lets later listeners of its key run too.
void BenchmarkController::startDebugTools(Application& app)
{
    WindowApplication* window = app.getWindow();
    if (!window)
    {
        debugTools = false; // nothing to show them in
        return;
    }
    host->startDebugTools(window);
    keyboard = window->getInputContext()->keyboard;
    if (!keyboard)
        return;
    struct DebugKey
    {
        uint32_t code;
        void* context;
        KeyCallback callback;
    };
    const DebugKey keys[] = {
        {KEY_SPACE, this, [](void* c) { return static_cast<BenchmarkController*>(c)->toggleFreeCamera(); }},
        {KEY_PAUSE, host,
         [](void* c)
         {
             auto* scene = static_cast<BenchmarkHost*>(c);
             if (scene->isPaused())
                 scene->resume();
             else
                 scene->pause();
             return false;
         }},
        {KEY_A + 14, host, // O: one frame forward
         [](void* c)
         {
             auto* scene = static_cast<BenchmarkHost*>(c);
             scene->stepForward(1.0f / static_cast<float>(scene->getFramesPerSecond()));
             return false;
         }},
        {KEY_A + 15, host, // P: one frame back
         [](void* c)
         {
             auto* scene = static_cast<BenchmarkHost*>(c);
             scene->stepBack(1.0f / static_cast<float>(scene->getFramesPerSecond()));
             return false;
         }},
        {KEY_ESCAPE, window,
         [](void* c)
         {
             static_cast<WindowApplication*>(c)->stop();
             return false;
         }},
        {KEY_F10, host,
         [](void* c)
         {
             static_cast<BenchmarkHost*>(c)->toggleOverlay();
             return false;
         }},
    };
    for (const DebugKey& key : keys)
    {
        InputListener listener;
        listener.action = Release;
        listener.code = key.code;
        listener.userData = key.context;
        listener.keyCallback = key.callback;
        keyboard->addKeyListener(listener);
        debugKeys.push_back(listener);
    }
}

void BenchmarkController::start(Application& app)
{
    benchmarkMode = settings().valueOr<bool>("BenchmarkMode", false);
    started = true;

    const uint64_t frameCount = host->getFrameCount();
    if (frameCount > untimedFrames)
        frameTimes.reserve(frameCount - untimedFrames);
    sceneTime = 0.0;

    host->startBehaviours();
    debugTools = settings().valueOr<uint32_t>("DebugLevel", 0) == 1 && !benchmarkMode;
    if (debugTools)
        startDebugTools(app);
    host->seek(settings().valueOr<uint32_t>("InitialFrame", 0));
    host->enableRoot();
    // A benchmark run always plays: it must reach its loop ends.
    if (settings().valueOr<bool>("Paused", false) && !benchmarkMode)
        host->pause();
    else
        host->resume();
    host->configurePresenter(benchmarkMode, benchmarkTileCount);
    // The first frame is drawn by this update: it gets the depth-of-field focus of the start frame's
    // camera, as every later frame does, not the ranges the pipeline was left with.
    host->updateBehaviours();
    host->update(0.0f, 0.0f);
    // Loops are counted from here, so a start frame past the end (which wraps at once) costs no loop.
    lastLoopCounter = host->getLoopCounter();
    loopsDone = 0;
    unwrittenLoops.clear();
    timer.elapsed();
}

bool BenchmarkController::update(Application& app)
{
    if (!host)
    {
        Logger::instance().log(LogLevel::Error, 2048, "Benchmark has no scene to run.");
        return false;
    }
    if (!started)
    {
        start(app);
        return true;
    }
    const int64_t elapsed = timer.elapsed();
    const uint64_t t = elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
    const double seconds = static_cast<double>(t) / 1e9;

    // The frame index names the frame drawn during the interval just timed.
    if (host->getFrame() >= untimedFrames)
        frameTimes.push_back(t);

    host->updateBehaviours();
    if (debugTools)
        host->updateDebugTools(static_cast<float>(seconds));

    const bool demoMode = settings().valueOr<bool>("DemoMode", false);
    const float step = demoMode ? static_cast<float>(seconds) : 1.0f / 60.0f;
    sceneTime += step;
    host->update(static_cast<float>(sceneTime), step);

    const uint64_t loopCounter = host->getLoopCounter();
    if (loopCounter == lastLoopCounter)
        return true;
    lastLoopCounter = loopCounter;
    ++loopsDone;

    if (!demoMode)
    {
        std::string path = settings().valueOr<std::string>("ReportPath", "");
        if (!path.empty())
            expandReportPath(path);
        if (!writeResults(path, app))
            unwrittenLoops.push_back(loopsDone);
    }
    frameTimes.clear();

    const int64_t loopCount = settings().valueOr<int32_t>("LoopCount", -1);
    return loopCount == -1 || static_cast<int64_t>(loopsDone) != loopCount;
}

bool BenchmarkController::writeResults(std::string reportPath, Application& app)
{
    ResultRecord record;
    record.setFilePath(app.getScenarioPath());
    record.setVersion("1.0");
    record.setName("Corvane GPU");
    record.setSub("");
    const uint64_t frameCount = host->getFrameCount();
    record.setFrames(frameCount > untimedFrames ? frameCount - untimedFrames : 0, frameTimes);
    record.setConfiguration(&settings());
    record.setUseCommandStreams(app.getUseCommandStreams());
    const uint32_t* size = app.getWorkGroupSize();
    record.setWorkGroupSize(size[0], size[1], size[2]);
    std::string text = record.toText();
    if (settings().valueOr<bool>("ResultUpload", false))
    {
        const UploadResult answer = uploader.upload(text);
        record.setSubmissionId(answer.submissionId);
        record.setReferenceUrl(answer.referenceUrl);
        text = record.toText();
    }
    return writeResultFile(reportPath, text);
}

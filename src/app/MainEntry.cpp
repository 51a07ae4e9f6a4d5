/*
 * Builds the runner at start-up and supplies the three window callbacks. MainEntry registers and
 * reads the settings, corrects two of them, makes the application objects in the runnerObjects()
 * struct and installs initApplication, renderApplication and shutdownApplication on the window.
 * The runner then calls those callbacks in that order. All objects live in that one static struct,
 * so the callbacks find them there. shutdownApplication deletes all of them except the window.
 */
#include "app/MainEntry.h"

#include "app/Application.h"
#include "app/BenchmarkController.h"
#include "app/ConfigArguments.h"
#include "app/ConfigVariableStore.h"
#include "app/Logger.h"
#include "app/Paths.h"
#include "app/RunnerBackend.h"
#include "app/RunnerEngine.h"
#include "app/TestTypes.h"
#include "app/WindowApplication.h"

RunnerObjects& runnerObjects()
{
    // A function-local static, made on the first call and shared by MainEntry, the callbacks,
    // setUpEngineOn and runnerMain.
    static RunnerObjects objects;
    return objects;
}

void registerSettings()
{
    ConfigVariableStore& store = ConfigVariableStore::instance();
    store.add<std::string>("FilePath", "vulkan.vzp");
    store.add<std::string>("AssetPath", "");
    store.add<std::string>("ReportPath", "");
    store.add<uint32_t>("DebugLevel", defaultDebugLevel);
    store.add<uint32_t>("InitialFrame", 0);
    store.add<bool>("VerticalSync", false);
    store.add<bool>("BenchmarkMode", false);
    store.add<bool>("Fullscreen", false);
    store.add<bool>("DemoMode", false);
    store.add<bool>("Paused", false);
    store.add<Int2>("Resolution", Int2{1280, 720});
    store.add<Int2>("RenderResolution", Int2{0, 0});
    store.add<std::string>("TextureCompression", "");
    store.add<std::string>("RenderPipeline", "highend");
    store.add<bool>("UseSecondary", true);
    store.add<int32_t>("LoopCount", -1);
    store.add<bool>("ProgressBar", false);
    store.add<std::string>("TestType", "");
    store.add<bool>("ResultUpload", false);
    // The flag is set after the add, since find can only reach a setting that is already
    // registered.
    store.find("DebugLevel")->readOnly = true;
}

void refuseLoopCountThatCannotEnd(ConfigVariableStore& store)
{
    TypedConfigVariable<int32_t>* loopCount = store.getInt("LoopCount");
    // A value of 1 or more, or exactly -1, stands, and a missing setting is left alone. Example: 0
    // or -3 logs a Warning and becomes -1, while 5 is kept.
    if (!loopCount || loopCount->value >= 1 || loopCount->value == -1)
        return;
    Logger::instance().log(LogLevel::Warning, 2048,
                           "LoopCount %d is not a number of loops; the default -1 is used: the run goes on "
                           "until its window is closed",
                           loopCount->value);
    loopCount->value = -1;
}

void resolveRenderResolution(ConfigVariableStore& store)
{
    TypedConfigVariable<Int2>* renderResolution = store.getInt2("RenderResolution");
    // A read-only RenderResolution is kept exactly as it is, even 0x0 or a negative side.
    if (renderResolution->readOnly)
        return;
    const Int2 size = renderResolution->value;
    const Int2 window = store.getInt2("Resolution")->value;
    // Example with a 1280x720 window: 0x0 or 1920x0 become 1280x720 without a log line; -5x720
    // logs a Warning first and then becomes 1280x720; 1600x900 is kept.
    if (size.x < 0 || size.y < 0)
        Logger::instance().log(LogLevel::Warning, 2048,
                               "Invalid value for ConfigVariable RenderResolution: %dx%d (keeping 0x0, the "
                               "window's size %dx%d)",
                               size.x, size.y, window.x, window.y);
    if (size.x <= 0 || size.y <= 0)
        renderResolution->value = window;
}

bool areSidesWithin(uint64_t width, uint64_t height, uint64_t largest)
{
    // Example with largest 4096: 1x1 and 4096x4096 pass, while 0x720 and 4097x1 fail.
    return width >= 1 && height >= 1 && width <= largest && height <= largest;
}

bool isRenderSizeValid(const ConfigVariableStore& store, uint64_t largestImageSide)
{
    // A missing setting reads as 0x0 and therefore fails the check below.
    const Int2 size = store.valueOr("RenderResolution", Int2{0, 0});
    // A negative side turns into a number past every device's largest.
    if (areSidesWithin(static_cast<uint64_t>(size.x), static_cast<uint64_t>(size.y), largestImageSide))
        return true;
    Logger::instance().log(
        LogLevel::FatalError, 2048,
        "Invalid render size %dx%d: a render size is 1 to %llu pixels a side, the device's largest image.",
        size.x, size.y, static_cast<unsigned long long>(largestImageSide));
    return false;
}

WindowApplication* MainEntry(int argc, const char* const* argv)
{
    ConfigVariableStore& store = ConfigVariableStore::instance();
    // The config file is read only after registerSettings has added every setting with its
    // default.
    const std::string configPath = ts::makeExternalPath("config");
    registerSettings();

    RunnerObjects& objects = runnerObjects();
    objects.application = new Application();

    // The order is config file, command line, then test type, so the loop-count and render-size
    // checks that follow see the values all three left behind.
    loadConfigFile(configPath, store);
    parseCommandLine(argc, argv, store);
    if (!applyTestType(store))
        return nullptr;
    refuseLoopCountThatCannotEnd(store);

    resolveRenderResolution(store);

    // Captured after applyTestType, which may have changed it; initApplication and the end-of-run
    // result check read this copy.
    objects.benchmarkMode = store.getBool("BenchmarkMode")->value;
    // With no maker set there is no engine: no engine stages are queued, setUpEngineOn sets
    // nothing up and the controller gets no host.
    objects.engine = objects.makeEngine ? objects.makeEngine() : nullptr;
    objects.controller = new BenchmarkController();

    const Int2 resolution = store.getInt2("Resolution")->value;
    // The signed sides of Resolution are cast here; createGlfwWindow checks them before a windowed
    // start, and a fullscreen window takes the monitor's size instead.
    auto* window =
        new WindowApplication(static_cast<uint64_t>(resolution.x), static_cast<uint64_t>(resolution.y),
                              store.getBool("Fullscreen")->value);
    // createGlfwWindow turns this into the GLFW_RESIZABLE hint for a windowed start.
    window->setResizable(false);
    objects.window = window;
    objects.application->setWindow(window);

    // Engine stages are queued first, so they run before the controller, which is added last.
    if (objects.engine)
        objects.engine->addStages(*objects.application, objects.benchmarkMode);
    objects.application->addStage(objects.controller);

    window->setRenderMethod(renderApplication);
    window->setInit(initApplication);
    window->setShutdown(shutdownApplication);

    Logger::instance().log(LogLevel::Debug, 2048, "MainEntry end");
    return window;
}

bool initApplication(RunnerBackend& graphics)
{
    ConfigVariableStore& store = ConfigVariableStore::instance();
    Application& application = *runnerObjects().application;
    // In fullscreen, createGlfwWindow replaced the window's width and height with the monitor's
    // mode; they are passed on here before the render size is checked.
    if (store.valueOr("Fullscreen", false))
        applyExperienceResolution(store, application.getWindow()->getWidth(),
                                  application.getWindow()->getHeight());
    // Checked here rather than in MainEntry, because the device's largest image side is known only
    // once the graphics context exists.
    if (!isRenderSizeValid(store, graphics.largestImageSide()))
        return false;
    // The run is interactive unless it is in benchmark mode.
    if (!graphics.setUpEngine(application, !runnerObjects().benchmarkMode))
        return false;
    // The host is taken after setUpEngine because the engine returns none until its setUp has
    // succeeded.
    if (RunnerEngine* engine = runnerObjects().engine)
        runnerObjects().controller->setHost(engine->getBenchmarkHost());
    return true;
}

bool renderApplication()
{
    Application& application = *runnerObjects().application;
    // When the stages return false, the window is stopped, which ends runnerMain's frame loop.
    const bool running = application.runStages();
    if (!running)
        application.getWindow()->stop();
    return running;
}

void shutdownApplication()
{
    RunnerObjects& objects = runnerObjects();
    // The window is not deleted, because shutdownWindow still destroys its GLFW window after this
    // callback returns. The pointers are cleared so later reads of runnerObjects() see null.
    delete objects.controller;
    objects.controller = nullptr;
    delete objects.application;
    objects.application = nullptr;
    delete objects.engine;
    objects.engine = nullptr;
}

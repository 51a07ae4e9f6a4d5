#pragma once

class Application;
class BenchmarkHost;
namespace gfx
{
struct Device;
}

// The engine side of a runner (engine context, probe and preset stages, the loaded scene), made
// by the engine library. The start-up reaches it only through this; a program names its maker in
// runnerObjects().makeEngine before it starts.
class RunnerEngine
{
  public:
    // Releases the engine objects, then the stages it made.
    virtual ~RunnerEngine() = default;

    // From MainEntry: queues the stages that run before the benchmark controller.
    virtual void addStages(Application& application, bool benchmarkMode) = 0;
    // From the init callback, once the application has its presenter and queue. False ends the start.
    virtual bool setUp(Application& application, gfx::Device* device, bool interactive) = 0;
    // The loaded scene the benchmark controller drives; null until setUp succeeded.
    virtual BenchmarkHost* getBenchmarkHost() = 0;
};

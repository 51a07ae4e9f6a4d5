// libFuzzer target over the whole package load path: the input is written as a scene package and
// started the way the runner starts one (EngineContext: read, assets, scene, frame graph, scenario
// start) on the recording back end, then a few timeline steps run through Renderer::update, and
// everything is torn down. A package must be refused with an error or run: a crash, a sanitizer
// report, a leak or a misuse of the graphics interface (invalid SPIR-V and draws that read past their
// buffers included) is a finding.

#include "Presenter.h"
#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "engine/EngineContext.h"
#include "scene/CameraNode.h"
#include "scene/Scenario.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

class NullPresenter : public Presenter
{
  public:
    NullPresenter() { target.setSlotCount(1); }
    gfx::ExternalTarget* getRenderTarget() override { return &target; }
    void configure(bool, uint32_t) override {}
    gfx::ExternalTarget target;
};

// The recording back end reports misuse as GoogleTest failures; here each one ends the run.
class AbortOnFailure : public testing::EmptyTestEventListener
{
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.summary());
        std::abort();
    }
};

// The package lives in memory, under a path the runner's file layer opens like any other.
int packageFile = -1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    testing::InitGoogleTest(argc, *argv);
    testing::UnitTest::GetInstance()->listeners().Append(new AbortOnFailure);
    registerSettings();
    ConfigVariableStore& store = ConfigVariableStore::instance();
    store.getInt2("Resolution")->value = Int2{64, 36};
    store.getInt2("RenderResolution")->value = Int2{64, 36};
    // The high-end pipeline has the most routines to feed from the scene.
    store.getString("RenderPipeline")->value = "highend";
    packageFile = memfd_create("corvane-fuzz-package", 0);
    if (packageFile < 0)
    {
        std::perror("memfd_create");
        std::abort();
    }
    store.getString("FilePath")->value = "/proc/self/fd/" + std::to_string(packageFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(packageFile, 0) != 0 ||
        (size > 0 && pwrite(packageFile, data, size, 0) != static_cast<ssize_t>(size)))
    {
        std::perror("writing the package");
        std::abort();
    }
    currentCamera = nullptr;
    gfxtest::RecordingBackend backend;
    // A module or a draw that would crash a device is a finding too.
    backend.checkWhatDevicesTrust = true;
    NullPresenter presenter;
    Application application;
    application.setPresenter(&presenter);
    application.setQueue(backend.queue());
    {
        EngineContext context;
        if (context.setUp(ConfigVariableStore::instance(), application, backend.device(), true))
        {
            // Steps of a frame, then one across many loops of the timeline, then a frame again.
            const float steps[] = {1.0f / 60.0f, 1.0f / 60.0f, 1000.0f, 1.0f / 60.0f};
            float time = 0.0f;
            for (float step : steps)
            {
                backend.beginFrame();
                time += step;
                context.getScenario()->update(time, step);
                backend.endFrame();
            }
        }
    }
    currentCamera = nullptr;
    return 0;
}

// Loading a scenario from a package file through the package stream and the scene loader.

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "loader/ResourceLoader.h"
#include "scene/Scenario.h"
#include "scene/ScenarioHandler.h"
#include "support/TemporaryFolder.h"
#include "support/gfx_recording/RecordingBackend.h"
#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace ts;

namespace
{

// A registry, renderer and resource loader on the recording back end, plus a package path in a
// folder of the test's own.
class ScenarioLoad : public testing::Test
{
  protected:
    ScenarioLoad()
    {
        context.resourceRegistry = &registry;
        context.renderer = &renderer;
        // The loader gets an empty handler table; the sample package still loads through it.
        ResourceLoader::HandlerTable handlers;
        loader = std::make_unique<ResourceLoader>(&context, handlers, nullptr);
    }
    // Resources a test released are collected when the fixture goes away.
    ~ScenarioLoad() override { registry.collectDestroyed(); }

    // Captures the console output of one load into *log so a test can search it for messages.
    Scenario* load(std::string* log)
    {
        testing::internal::CaptureStdout();
        Scenario* scenario = loadScenario(path, loader.get());
        *log = testing::internal::GetCapturedStdout();
        return scenario;
    }

    gfxtest::RecordingBackend backend;
    ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    RenderContext context;
    std::unique_ptr<ResourceLoader> loader;
    // Each test has a folder of its own: ctest runs the tests of this fixture side by side.
    TemporaryFolder folder;
    std::string path = (folder.path() / "scenario_load.vzp").string();
};

TEST_F(ScenarioLoad, LoadsTheSceneOfAPackageFile)
{
    // The sample package holds one mesh, one camera, one light and a timeline, as the checks below
    // expect.
    ASSERT_TRUE(writePackageFile(testpkg::samplePackage(), path, nullptr));
    std::string log;
    std::unique_ptr<Scenario> scenario(load(&log));
    ASSERT_NE(scenario, nullptr) << log;
    EXPECT_EQ(scenario->meshes.size(), 1u);
    EXPECT_EQ(scenario->cameras.size(), 1u);
    EXPECT_EQ(scenario->lights.size(), 1u);
    EXPECT_NE(scenario->timeline, nullptr);
}

TEST_F(ScenarioLoad, MissingEmptyAndBrokenFilesGiveNoScenario)
{
    std::string log;
    // Nothing has been written yet, so the open fails with errno 2, no such file.
    EXPECT_EQ(load(&log), nullptr);
    EXPECT_NE(log.find("Could not open file " + path + " due to errno 2"), std::string::npos) << log;

    // The temporary stream creates an empty file and closes it at the end of the statement.
    std::ofstream(path, std::ios::binary).flush();
    EXPECT_EQ(load(&log), nullptr);
    EXPECT_NE(log.find("[ERROR] Broken scene package " + path + ": header: the file holds 0 bytes"),
              std::string::npos)
        << log;

    AssetPackage package = testpkg::samplePackage();
    package.nameLinks[0].materialIndex = 4;
    ASSERT_TRUE(writePackageFile(package, path, nullptr));
    EXPECT_EQ(load(&log), nullptr);
    EXPECT_NE(log.find("section 9 (NameLinks), block 0"), std::string::npos) << log;
}

} // namespace

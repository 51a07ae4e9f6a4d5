/*
 * Checks how the launcher turns launch settings, plus custom test settings on the Custom page,
 * into the runner's command line and argument vector, and how it starts that runner and waits for
 * it. ArgumentMap is tested for keeping insertion order, holding one entry per key and growing its
 * buckets. The runner's path comes from the API and runnerFolder. Folders are looked up in the
 * current directory and then its parent, with an error line when neither holds them. LauncherModel
 * is checked for deriving asset subfolders from that lookup and for keeping a folder once found.
 */
#include "launcher/LauncherModel.h"
#include "launcher/RunnerLaunch.h"

#include "support/WorkingFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace CorvaneLauncher
{
namespace
{

// Joins the runner path, chosen from the settings' API and folder, with the argument pairs; custom
// is null where a page has no custom settings.
std::string commandLineOf(const TestSettings* custom, const LaunchSettings& settings)
{
    return buildCommandLine(runnerProgram(settings), buildArguments(custom, settings));
}

TEST(RunnerLaunch, CommandLinesOfThePagesAndTheirVariants)
{
    // These relative folders must exist so the model resolves "binaries/" and "assets/vzp/", the
    // prefixes every expected line carries.
    WorkingFolder working;
    fs::create_directory("binaries");
    fs::create_directory("assets");
    LauncherModel model;

    const TestSettings customDefaults;
    // These values miss the exact names by a space or by case, so the fourth case gets
    // RenderPipeline lowend and the _gl runner, while fullscreenCustom's own "true" wins over this
    // "false".
    TestSettings mediumWindowed;
    mediumWindowed.resolution = "1920x1080";
    mediumWindowed.contentQuality = "High "; // not exactly "High"
    mediumWindowed.fullscreen = "false";
    LaunchSettings fullscreenCustom = defaultLaunchSettings("Custom", model);
    fullscreenCustom.fullscreen = "true";
    fullscreenCustom.api = "vulkan"; // not exactly "Vulkan"
    fullscreenCustom.textureCompression = "astc";
    LaunchSettings experienceMedium = defaultLaunchSettings("ExperienceMedium", model);
    experienceMedium.api = "OpenGL";

    struct Case
    {
        const char* name;
        const TestSettings* custom;
        LaunchSettings settings;
        std::string commandLine;
    };
    // Non-Custom pages give five pairs ending in Fullscreen and ignore any custom settings; the
    // Custom page gives ten, with the custom values first and ResultUpload last. Every pair is
    // followed by a space, hence each line's trailing space.
    const Case cases[] = {
        {"official page", nullptr, defaultLaunchSettings("OfficialHigh", model),
         "binaries/CorvaneGPU_vk ResultUpload true TestType OfficialHigh TextureCompression bc7 "
         "AssetPath assets/vzp/ ProgressBar true Fullscreen false "},
        {"custom page", &customDefaults, defaultLaunchSettings("Custom", model),
         "binaries/CorvaneGPU_vk ProgressBar true BenchmarkMode true RenderResolution 2560x1440 "
         "RenderPipeline highend LoopCount 1 Fullscreen false TestType Custom TextureCompression bc7 "
         "AssetPath assets/vzp/ ResultUpload true "},
        {"experience page", nullptr, defaultLaunchSettings("ExperienceHigh", model),
         "binaries/CorvaneGPU_vk ResultUpload true TestType ExperienceHigh TextureCompression bc7 "
         "AssetPath assets/vzp/ ProgressBar true Fullscreen false "},
        {"custom, launch settings' full screen, exact names only", &mediumWindowed, fullscreenCustom,
         "binaries/CorvaneGPU_gl ProgressBar true BenchmarkMode true RenderResolution 1920x1080 "
         "RenderPipeline lowend LoopCount 1 Fullscreen true TestType Custom TextureCompression astc "
         "AssetPath assets/vzp/ ResultUpload true "},
        {"experience on OpenGL, custom settings ignored", &mediumWindowed, experienceMedium,
         "binaries/CorvaneGPU_gl ResultUpload true TestType ExperienceMedium TextureCompression bc7 "
         "AssetPath assets/vzp/ ProgressBar true Fullscreen false "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineOf(c.custom, c.settings), c.commandLine) << c.name;

    // The argument vector carries the same pairs; the custom run grew the map once.
    const ArgumentMap arguments = buildArguments(&customDefaults, defaultLaunchSettings("Custom", model));
    // Ten pairs outgrow the first 8 buckets, so the map ends at 64, the second size in the
    // sequence the next test records.
    EXPECT_EQ(arguments.bucketCount(), 64u);
    const std::vector<std::string> vector = buildArgumentVector("binaries/CorvaneGPU_vk", arguments);
    // The program comes first, then keys and values alternate: 1 + 2 × 10 = 21 entries, so index 1
    // is the first key and index 20 the last value, ResultUpload's true.
    ASSERT_EQ(vector.size(), 21u);
    EXPECT_EQ(vector[1], "ProgressBar");
    EXPECT_EQ(vector[20], "true");
}

// A new key is appended and an existing key only has its value replaced, so entries() keeps the
// insertion order throughout.
TEST(RunnerLaunch, ArgumentMapKeepsEachKeyOnceAndItsPlaceOnAChange)
{
    ArgumentMap arguments;
    std::vector<size_t> bucketCounts;
    for (int i = 0; i < 600; ++i)
    {
        arguments.set("key" + std::to_string(i), "first");
        // Records a bucket count only when it changes, so the vector lists each size the map grows
        // through once, in order.
        if (bucketCounts.empty() || bucketCounts.back() != arguments.bucketCount())
            bucketCounts.push_back(arguments.bucketCount());
    }
    EXPECT_EQ(bucketCounts, (std::vector<size_t>{8, 64, 512, 1024}));
    // auto deduces a non-reference type, so this is a copy taken before any value changes.
    const auto before = arguments.entries();
    // Rewrites keys 0, 7, ..., 595, 86 of them, without adding any new key.
    for (int i = 0; i < 600; i += 7)
        arguments.set("key" + std::to_string(i), "second");
    ASSERT_EQ(arguments.entries().size(), 600u);
    auto after = arguments.entries().begin();
    for (const auto& [key, value] : before)
    {
        EXPECT_EQ(after->first, key);
        // substr(3) drops the "key" prefix: "key14" gives 14, which is divisible by 7, so its
        // value must be "second".
        EXPECT_EQ(after->second, std::stoi(key.substr(3)) % 7 == 0 ? "second" : "first") << key;
        ++after;
    }
}

TEST(RunnerLaunch, StartsTheRunnerWithItsArgumentsAndWaitsForIt)
{
    WorkingFolder working;
    fs::create_directory("binaries");
    // A stand-in runner: writes its working folder and arguments, one per line, after a pause.
    {
        std::ofstream script("binaries/CorvaneGPU_gl");
        script << "#!/bin/sh\nsleep 0.3\npwd > ran.txt\nfor a in \"$@\"; do echo \"$a\" >> ran.txt; done\n";
    }
    // The launcher can only start the script once it has execute bits; 0755 sets them.
    chmod("binaries/CorvaneGPU_gl", 0755);
    // Built by hand rather than by the model, so runnerFolder and assetPath are set explicitly;
    // "OpenGL" selects the _gl script written above.
    LaunchSettings settings;
    settings.testType = "OfficialHigh";
    settings.api = "OpenGL";
    settings.textureCompression = "etc2";
    settings.assetPath = "assets/vzp/";
    settings.runnerFolder = "binaries/";
    settings.fullscreen = "false";

    // The script sleeps 0.3 s before writing, so ran.txt is complete here only if startBenchmark
    // waited for the runner to exit. Its first line shows the runner ran in the test's working
    // folder, and each later line is one separate argument.
    EXPECT_TRUE(startBenchmark(nullptr, settings));
    EXPECT_EQ(readTextFile("ran.txt"), working.path().string() +
                                           "\nResultUpload\ntrue\nTestType\nOfficialHigh\nTextureCompression\netc2\n"
                                           "AssetPath\nassets/vzp/\nProgressBar\ntrue\nFullscreen\nfalse\n");

    // A missing runner: an error line, and the call still returns normally.
    settings.api = "Vulkan";
    testing::internal::CaptureStderr();
    // Vulkan now points at binaries/CorvaneGPU_vk, which was never created.
    EXPECT_TRUE(startBenchmark(nullptr, settings));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LOG ERROR MESSAGE: BENCHMARK FAILED!\n");
}

TEST(RunnerLaunch, RunnerWithoutFolderIsNeverLookedUpOnThePath)
{
    LaunchSettings settings;
    settings.api = "Vulkan";
    // With no folder the name gets a "./" prefix, so it names a file in the current directory; a
    // given folder is prepended as written.
    EXPECT_EQ(runnerProgram(settings), "./CorvaneGPU_vk");
    settings.runnerFolder = "../binaries/";
    EXPECT_EQ(runnerProgram(settings), "../binaries/CorvaneGPU_vk");
}

// resolveFolder returns "name/" when a directory of that name is in the current directory,
// otherwise "../name/" when it is in the parent, otherwise "" plus an error line. From
// "here/assets", for example, binaries is in neither place as a directory, so the result is "".
TEST(RunnerLaunch, FoldersAreFoundHereThenOneLevelUp)
{
    WorkingFolder working;
    fs::create_directories("binaries");
    fs::create_directories("here/assets/vzp");
    fs::create_directories("nowhere");
    std::ofstream("here/binaries").close(); // a file is not the folder

    struct Case
    {
        const char* folder;
        const char* binaries;
        const char* assets;
    };
    for (const Case& c : {Case{".", "binaries/", ""}, Case{"here", "../binaries/", "assets/"},
                          Case{"here/assets", "", "../assets/"}, Case{"nowhere", "../binaries/", ""}})
    {
        SCOPED_TRACE(c.folder);
        // Each case changes the process's current directory, which is where resolveFolder starts
        // its search.
        fs::current_path(working.path() / c.folder);
        testing::internal::CaptureStderr();
        EXPECT_EQ(resolveFolder("binaries"), c.binaries);
        EXPECT_EQ(resolveFolder("assets"), c.assets);
        const std::string errors = testing::internal::GetCapturedStderr();
        // An error line is expected exactly when the result is empty.
        EXPECT_EQ(errors.find("LOG ERROR MESSAGE: COULD NOT FIND FOLDER: binaries\n") != std::string::npos,
                  std::string(c.binaries).empty());
        EXPECT_EQ(errors.find("LOG ERROR MESSAGE: COULD NOT FIND FOLDER: assets\n") != std::string::npos,
                  std::string(c.assets).empty());
    }

    // The model derives the asset folders, asks again while a folder is missing, and keeps what it found.
    fs::current_path(working.path());
    LauncherModel model;
    testing::internal::CaptureStderr();
    // The assets folder is missing, so each derived folder is just its own name on an empty
    // prefix.
    EXPECT_EQ(model.getPackagesFolder(), "vzp/");
    EXPECT_EQ(model.getTexturesFolder(), "textures/");
    // Discards the error lines the missing assets folder produced.
    testing::internal::GetCapturedStderr();
    fs::create_directory("assets");
    EXPECT_EQ(model.getPackagesFolder(), "assets/vzp/");
    EXPECT_EQ(model.getTexturesFolder(), "assets/textures/");
    EXPECT_EQ(model.getFontsFolder(), "assets/fonts/");
    EXPECT_EQ(model.getBinariesFolder(), "binaries/");
    fs::remove("binaries");
    // Binaries was found earlier, so the model still reports it after the folder is removed.
    EXPECT_EQ(model.getBinariesFolder(), "binaries/");
}

} // namespace
} // namespace CorvaneLauncher

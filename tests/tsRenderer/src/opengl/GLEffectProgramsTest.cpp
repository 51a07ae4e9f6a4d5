// Every effect of every package the build makes becomes a GL program: its SPIR-V translates to GLSL,
// the GLSL compiles and the program links on llvmpipe, with no debug message. A shader that fails any of
// these fails its pipeline with an Error line holding the reason.

#include "Effect.h"
#include "GLTestContext.h"
#include "ResourceRegistry.h"
#include "Shader.h"
#include "gfx/Gfx.h"
#include "loader/AssetLoader.h"
#include "loader/PackageReader.h"
#include "opengl/GLPipelines.h"
#include "opengl/GLQueue.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using gltest::GLContextTest;

// One graphics pass (a colour and a depth attachment) and one compute pass, compiled, to make
// pipelines for.
struct PipelineHost
{
    // The queue comes from the test context's graphics context; the render graph, both passes and
    // every pipeline made below hang off it, and the destructor hands the graph back to the same
    // queue.
    explicit PipelineHost(gltest::GLTestContext& context) : queue(context.graphics->queue)
    {
        // Builds a graph with one stage holding a 16x16 graphics pass (RGBA8 colour plus depth)
        // and a compute pass with no inputs or outputs, then compiles it; compiled keeps the
        // result so callers can assert on it before making any pipeline.
        graph = gfx::createRenderGraph(queue, 0);
        gfx::Stage* stage = gfx::createStage(graph);
        const gfx::GraphicsPassDesc desc{
            2, {gfx::PixelFormat::R8G8B8A8Unorm, gfx::PixelFormat::Depth}, 16, 16};
        pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
        compute = gfx::createComputePass(stage, 0, nullptr, 0, nullptr);
        compiled = gfx::compileRenderGraph(graph);
    }
    ~PipelineHost()
    {
        // Compute pipelines are destroyed through their pass while the graph that owns the pass
        // still exists; the layouts, made with no device, go last.
        for (gfx::ComputePipeline* pipeline : computePipelines)
            gfx::destroyComputePipeline(compute, pipeline);
        gfx::destroyRenderGraph(queue, graph);
        for (gfx::DescriptorSetLayout* layout : layouts)
            gfx::destroyDescriptorSetLayout(nullptr, layout);
    }

    // The effect's pipeline with plain fixed-function state; true when it was made.
    bool makePipeline(const ts::Effect& effect)
    {
        // refs pairs each layout with its set index for graphics pipelines; ordered holds the same
        // layouts in set order as the plain array compute pipelines take.
        std::vector<gfx::SetLayoutRef> refs;
        std::vector<gfx::DescriptorSetLayout*> ordered;
        for (uint64_t set = 0; set < effect.getDescriptorSetCount(); ++set)
        {
            const gfx::DescriptorBinding* bindings = nullptr;
            uint64_t count = 0;
            effect.getBindings(set, &bindings, &count);
            // Every layout is kept in layouts for the destructor even when the pipeline below is
            // not made, so a failed effect leaves none behind.
            layouts.push_back(gfx::createDescriptorSetLayout(nullptr, count, bindings));
            refs.push_back({layouts.back(), uint32_t(set)});
            ordered.push_back(layouts.back());
        }
        // An effect with a compute shader gets only a compute pipeline, and its vertex and
        // fragment shaders are not looked at.
        if (ts::Shader* shader = effect.getShader(gfx::ShaderStage::Compute))
        {
            gfx::ComputePipeline* pipeline = gfx::createComputePipeline(
                compute, shader->getModule(), ordered.data(), uint32_t(ordered.size()), 8, 8, 1);
            if (pipeline)
                computePipelines.push_back(pipeline);
            return pipeline != nullptr;
        }
        const uint32_t* formats = nullptr;
        uint64_t formatCount = 0;
        // The effect's vertex attribute formats become the vertex input below, formatCount of
        // them.
        effect.getVertexLayout(&formats, &formatCount);
        // Fixed-function state for the 16x16 pass: one viewport, no scissors, default raster and
        // depth-stencil state, one sample, and one unblended attachment writing all channels.
        const gfx::Viewport viewport{0, 0, 16, 16, 0, 1};
        const gfx::ViewportState viewports{1, &viewport};
        const gfx::ScissorState scissors{0, nullptr};
        const gfx::RasterState raster{};
        const gfx::MultisampleState multisample{1, 0, nullptr, false, false, false};
        const gfx::DepthStencilState depthStencil{};
        const gfx::BlendAttachment attachment{false, 0, 0, 0, 0, 0, 0, gfx::ColorWrite::All};
        const gfx::BlendState blend{1, &attachment, {}, 0, false};
        const uint32_t dynamic = 0;
        const gfx::GraphicsPipelineDesc desc{&viewports,    &scissors, &raster, &multisample,
                                             &depthStencil, &blend,    &dynamic};
        const ts::Shader* vertex = effect.getShader(gfx::ShaderStage::Vertex);
        const ts::Shader* fragment = effect.getShader(gfx::ShaderStage::Fragment);
        // An effect with neither a compute nor a vertex shader counts as failed; a missing
        // fragment shader is passed as null.
        if (!vertex)
            return false;
        const gfx::ShaderPair shaders{vertex->getModule(), fragment ? fragment->getModule() : nullptr};
        const gfx::VertexInputDesc input{uint32_t(formatCount), formats, gfx::Topology::TriangleList};
        return gfx::createGraphicsPipeline(pass, desc, uint32_t(refs.size()), refs.data(), shaders, input) !=
               nullptr;
    }

    gfx::Queue* queue;
    gfx::RenderGraph* graph = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    gfx::ComputePass* compute = nullptr;
    bool compiled = false;
    std::vector<gfx::DescriptorSetLayout*> layouts;
    std::vector<gfx::ComputePipeline*> computePipelines;
};

using GLEffectProgramsTest = GLContextTest;

// The test scene package, the benchmark packages of each texture format and the default package.
std::vector<std::string> packagesTheBuildMakes()
{
    // The eight paths are the test package, vulkan.vzp, and two qualities times three formats;
    // with a bin directory of /b, the first of the six is /b/assets/vzp/high_bc7.vzp.
    const std::string binaries = std::getenv("CORVANE_BIN_DIR");
    std::vector<std::string> paths = {CORVANE_TEST_PACKAGE, binaries + "/vulkan.vzp"};
    for (const char* quality : {"high_", "mobile_"})
        for (const char* format : {"bc7", "etc2", "astc"})
            paths.push_back(binaries + "/assets/vzp/" + quality + format + ".vzp");
    return paths;
}

TEST_F(GLEffectProgramsTest, EveryEffectOfEveryPackageTranslatesCompilesAndLinks)
{
    for (const std::string& path : packagesTheBuildMakes())
    {
        SCOPED_TRACE(path);
        // The package is read twice: PackageReader lists the effects and their names, then
        // AssetLoader reads the same stream again to create the resources in the registry.
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        ts::AssetPackage package;
        ts::PackageReader reader(file);
        ASSERT_TRUE(reader.readAll(package)) << reader.error().describe();
        // clear() drops the end-of-file state the first read left, so that the seek back to the
        // start takes effect for the loader.
        file.clear();
        file.seekg(0);
        auto registry = std::make_unique<ts::ResourceRegistry>(&device());
        auto loader = std::make_unique<ts::AssetLoader>(&file, path, registry.get());
        ASSERT_EQ(loader->loadAll(), 1);
        {
            // The host lives in an inner scope so its pipelines and graph are destroyed before the
            // loader and registry are released.
            PipelineHost host(context);
            ASSERT_TRUE(host.compiled);
            ASSERT_FALSE(package.effects.empty());
            std::vector<std::string> failed;
            // Stdout is captured across all effects, so every translation, compile or link message
            // ends up in the failure text, and any [ERROR] line fails the test even when each
            // pipeline was made.
            testing::internal::CaptureStdout();
            for (const ts::PackageEffect& record : package.effects)
            {
                const std::string& name = package.strings.at(record.header.nameIndex);
                ts::ResourceRef<ts::Effect> effect = registry->findEffect(name);
                // An effect the registry does not know counts as failed, just as one whose
                // pipeline is not made.
                if (!effect || !host.makePipeline(*effect))
                    failed.push_back(name);
            }
            const std::string log = testing::internal::GetCapturedStdout();
            // gtest evaluates the streamed message only when the expectation fails, so
            // failed.front() is read only when failed holds at least one name.
            EXPECT_TRUE(failed.empty())
                << failed.size() << " of " << package.effects.size()
                << " effects made no pipeline, the first \"" << failed.front() << "\":\n"
                << log;
            EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        }
        // The loader is released first, then collectDestroyed runs while the registry is still
        // alive.
        loader.reset();
        registry->collectDestroyed();
    }
}

// The program of a shader that does not compile is refused, with the compiler's own words.
TEST_F(GLEffectProgramsTest, AShaderThatDoesNotCompileFailsWithItsInfoLog)
{
    // The vertex stage is valid and the fragment stage names an undeclared identifier, so
    // createProgram returns 0 and its log must name the fragment stage and carry the compiler's
    // text.
    const std::string sources[2] = {
        "#version 430\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 430\nout vec4 colour;\nvoid main() { colour = undefinedName; }\n"};
    const uint32_t stages[2] = {gfx::ShaderStage::Vertex, gfx::ShaderStage::Fragment};
    testing::internal::CaptureStdout();
    const uint32_t program = glpipe::createProgram(sources, stages, 2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(program, 0u);
    EXPECT_NE(log.find("[ERROR] OpenGL pipeline: the fragment shader does not compile"), std::string::npos)
        << log;
    EXPECT_NE(log.find("undefinedName"), std::string::npos) << log;
    // The driver reports the failed compile on its debug output too; that is this test's point.
    gltest::debugMessages().clear();
}

// Stages that compile but do not link (the fragment stage reads an input no vertex stage writes).
TEST_F(GLEffectProgramsTest, StagesThatDoNotLinkFailWithTheLinkLog)
{
    // Each stage compiles on its own; only linking fails, because the fragment input missing has
    // no matching vertex output.
    const std::string sources[2] = {"#version 430\nvoid main() { gl_Position = vec4(0.0); }\n",
                                    "#version 430\nin vec4 missing;\nout vec4 colour;\n"
                                    "void main() { colour = missing; }\n"};
    const uint32_t stages[2] = {gfx::ShaderStage::Vertex, gfx::ShaderStage::Fragment};
    testing::internal::CaptureStdout();
    const uint32_t program = glpipe::createProgram(sources, stages, 2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(program, 0u);
    EXPECT_NE(log.find("[ERROR] OpenGL pipeline: the program does not link"), std::string::npos) << log;
    // As in the compile test, the driver's debug messages about the failed link are dropped here.
    gltest::debugMessages().clear();
}

// SPIR-V that SPIRV-Cross cannot read fails the pipeline before any GL call, naming the stage.
TEST_F(GLEffectProgramsTest, ModulesThatDoNotTranslateFailThePipeline)
{
    PipelineHost host(context);
    ASSERT_TRUE(host.compiled);
    const uint32_t garbage[] = {0x07230203, 0x00010000, 0, 1, 0, 0xdeadbeef};
    // The size is in bytes: sizeof(garbage) is 24, so all six words are kept.
    gfx::ShaderModule* module = gfx::createShaderModule(&device(), sizeof(garbage), garbage);
    const gfx::Viewport viewport{0, 0, 16, 16, 0, 1};
    const gfx::ViewportState viewports{1, &viewport};
    const uint32_t dynamic = 0;
    // Only viewport and dynamic state are given; the other state pointers are null.
    const gfx::GraphicsPipelineDesc desc{&viewports, nullptr, nullptr, nullptr, nullptr, nullptr, &dynamic};
    testing::internal::CaptureStdout();
    // The same module is given for both stages, with no set layouts and no vertex attributes; the
    // expected log line names the vertex stage.
    gfx::GraphicsPipeline* pipeline = gfx::createGraphicsPipeline(
        host.pass, desc, 0, nullptr, {module, module}, {0, nullptr, gfx::Topology::TriangleList});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pipeline, nullptr);
    EXPECT_NE(log.find("[ERROR] OpenGL pipeline: the vertex shader does not translate to GLSL"),
              std::string::npos)
        << log;
    gfx::destroyShaderModule(&device(), module);
}

} // namespace

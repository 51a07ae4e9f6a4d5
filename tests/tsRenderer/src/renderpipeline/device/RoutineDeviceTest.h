#pragma once

// A routine test on the device (lavapipe or llvmpipe, RoutineTestBackend.h): the window and context, a registry with the test's effects
// (packed, checked against their SPIR-V and loaded like a scene package's), a renderer, a pipeline
// built with a read-back output, frames run with one view, and the result read back and saved as a
// PNG under the build folder. Any validation or GL debug message fails the test.

#include "Renderer.h"
#include "RoutineTestBackend.h"
#include "ResourceRegistry.h"
#include "content/effects/EffectTable.h"
#include "loader/AssetLoader.h"
#include "renderpipeline/CommonRenderPipeline.h"
#include "renderpipeline/RenderTargetOutput.h"
#include "scene/FrameConstants.h"
#include "support/PngFile.h"
#include "tools/packagewriter/PackageWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace routinetest
{

// A 2D package texture of 8-bit RGBA levels: the first width x height, each next one half as large.
inline ts::PackageTexture rgbaTexture(uint32_t width, uint32_t height,
                                      std::vector<std::vector<uint8_t>> levels)
{
    ts::PackageTexture texture;
    texture.header.format = gfx::PixelFormat::R8G8B8A8Unorm;
    texture.header.type = ts::TextureBlockHeader::Type2D;
    texture.header.width = width;
    texture.header.height = height;
    texture.header.depth = 1;
    texture.header.mipCount = static_cast<uint32_t>(levels.size());
    texture.header.layerCount = 1;
    texture.levels = std::move(levels);
    return texture;
}

class RoutineDeviceTest : public BackendTest
{
  protected:
    void TearDown() override
    {
        if (renderer)
            renderer->shutdown();
        renderer.reset();
        loader.reset();
        if (registry)
            registry->collectDestroyed();
        registry.reset();
        device.close();
        BackendTest::TearDown();
    }

    // The effects' shaders come from the content's compiled shaders and this folder's data/ ("test/...");
    // the textures are stored under their names; addContent may add more (meshes, layouts) first.
    void open(uint32_t windowWidth, uint32_t windowHeight,
              const std::vector<ts::content::EffectDesc>& effects,
              const std::vector<std::pair<std::string, ts::PackageTexture>>& textures = {},
              const std::function<void(ts::AssetPackage&)>& addContent = {})
    {
        ASSERT_TRUE(device.open(windowWidth, windowHeight));
        registry = std::make_unique<ts::ResourceRegistry>(device.dev());
        ts::AssetPackage package;
        // A package holds a timeline of at least one frame; the effects need nothing else.
        package.scene.timeline.resize(1);
        package.scene.animationFrames.resize(1);
        for (const auto& [name, texture] : textures)
        {
            package.textures.push_back(texture);
            package.textures.back().header.nameIndex = static_cast<uint32_t>(package.strings.size());
            package.strings.push_back(name);
        }
        if (addContent)
            addContent(package);
        std::string error;
        ASSERT_TRUE(ts::content::appendEffects(package, effects,
                                               {CORVANE_SHADER_DIR, CORVANE_TEST_SHADER_DIR}, &error))
            << error;
        const std::vector<uint8_t> bytes = ts::writePackage(package);
        packageStream.str(std::string(bytes.begin(), bytes.end()));
        loader = std::make_unique<ts::AssetLoader>(&packageStream, "test effects", registry.get());
        ASSERT_EQ(loader->loadAll(), 1);
        renderer = std::make_unique<Renderer>(device.graphics->queue, registry.get());
        renderer->init();
    }

    void build(CommonRenderPipeline& pipeline)
    {
        pipeline.setOutput(&output);
        RenderPipeline* pipelines[] = {&pipeline};
        RenderOutput* outputs[] = {&output};
        renderer->buildFrame(pipelines, 1, 1, outputs, 1, 1);
    }

    void runFrames(int count, const FrameConstants& view)
    {
        for (int i = 0; i < count; ++i)
        {
            device.graphics->beginFrame();
            renderer->activateRenderObjects();
            renderer->update(&view, 1);
            device.graphics->endFrame();
        }
    }

    // The attachment's pixels, also saved as <build>/tests/routines(-opengl)/<name>.png.
    std::vector<uint8_t> readBack(gfx::Attachment* attachment, const std::string& name)
    {
        const gfx::AttachmentImage image =
            gfx::getAttachmentImage(attachment->producer, attachment->outputIndex);
        std::vector<uint8_t> pixels =
            readColorAttachment(device, image.view, image.width, image.height);
        const std::string folder = routinetest::pictureFolder();
        mkdir(folder.c_str(), 0755);
        EXPECT_TRUE(testsupport::writePng(folder + "/" + name + ".png", image.width, image.height, pixels));
        return pixels;
    }

    TestDevice device;
    std::unique_ptr<ts::ResourceRegistry> registry;
    std::istringstream packageStream;
    std::unique_ptr<ts::AssetLoader> loader;
    std::unique_ptr<Renderer> renderer;
    ReadBackTarget readBackTarget;
    RenderTargetOutput output{&readBackTarget.target};
};

} // namespace routinetest

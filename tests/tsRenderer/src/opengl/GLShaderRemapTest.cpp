/*
 * Checks that the binding points the OpenGL descriptor sets bind at record time are the ones the
 * shader remap writes into the shaders. Each set of setBindings is written with objects whose
 * names encode their (set, binding), bound through a GLPipelineLayout and replayed on the
 * recording fake, and the binding calls give a map from (kind, object name) to binding point. The
 * two SPIR-V shaders are then loaded into SPIRV-Cross, each resource's (set, binding) is read
 * before remapShaderBindings rewrites it, and its new Binding must equal the point recorded for
 * that object.
 */
#include "GLRecordingFake.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLDescriptorSets.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <spirv_glsl.hpp>

namespace
{

// Reads a SPIR-V file as 32-bit words: opening at the end makes tellg the file size, and the
// division by 4 drops any trailing bytes.
std::vector<uint32_t> readSpirv(const char* name)
{
    std::ifstream in(std::string(CORVANE_TEST_SHADER_DIR) + "/" + name, std::ios::binary | std::ios::ate);
    std::vector<uint32_t> words(static_cast<size_t>(in.tellg()) / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    return words;
}

// A name that says which set and binding an object was written to.
uint32_t objectName(uint32_t set, uint32_t binding)
{
    // For example, set 1 binding 2 gives 112; the names stay distinct while bindings stay below
    // 10, as they do here (sets 0 to 2, bindings 0 to 3).
    return 100 + set * 10 + binding;
}

// The set layouts the two remap shaders declare, by set.
const std::vector<std::vector<gfx::DescriptorBinding>> setBindings = {
    {{gfx::DescriptorType::CombinedImageSampler, 16, 3, 0, 0},
     {gfx::DescriptorType::UniformBufferDynamic, 17, 1, 1, 0},
     {gfx::DescriptorType::StorageBuffer, 16, 1, 3, 1}},
    {{gfx::DescriptorType::UniformBufferDynamic, 1, 1, 0, 0},
     {gfx::DescriptorType::StorageImage, 16, 1, 1, 2},
     {gfx::DescriptorType::StorageBuffer, 1, 1, 2, 1}},
    {{gfx::DescriptorType::CombinedImageSampler, 16, 1, 0, 0}},
};

} // namespace

// The binding points a set binds at record time are the ones the shaders read after the remap: for
// every resource of both stages, its rewritten Binding decoration is the point at which binding the
// set writes the object of that (set, binding).
TEST(GLShaderRemap, ShadersReadWhereTheSetsBind)
{
    // Declared first so the GL calls made while the sets are built and replayed go to the fake.
    gltest::GLRecordingFake fake;
    std::vector<gfx::DescriptorSetLayout*> layouts;
    for (const auto& bindings : setBindings)
        layouts.push_back(gldesc::createDescriptorSetLayout(bindings.size(), bindings.data()));
    // The pipeline layout over all three set layouts; its bindSet is what turns a set's bindings
    // into flat GL binding points.
    const GLPipelineLayout pipelineLayout(uint32_t(layouts.size()), layouts.data());

    // Bind every set written with objects named after their (set, binding); note where each lands.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> pointOf; // (kind, object name) -> binding point
    // One set per layout, matching the single allocation made for each layout below.
    std::vector<uint64_t> setCounts(layouts.size(), 1);
    gfx::DescriptorPool* pool = gldesc::createDescriptorPool(setCounts.size(), setCounts.data());
    std::vector<std::unique_ptr<gfx::Buffer>> buffers;
    std::vector<std::unique_ptr<gfx::Image>> images;
    std::vector<std::unique_ptr<gfx::ImageView>> views;
    for (uint32_t s = 0; s < layouts.size(); ++s)
    {
        gfx::DescriptorSet* set = nullptr;
        gldesc::allocateDescriptorSets(pool, layouts[s], 1, &set);
        for (const gfx::DescriptorBinding& binding : setBindings[s])
        {
            // Every binding gets a buffer, an image and a view, all carrying the same name, so
            // whichever kind of GL call its descriptor type turns into, that call names the (set,
            // binding).
            buffers.push_back(std::make_unique<gfx::Buffer>());
            buffers.back()->name = objectName(s, binding.binding);
            images.push_back(std::make_unique<gfx::Image>());
            images.back()->name = objectName(s, binding.binding);
            views.push_back(std::make_unique<gfx::ImageView>());
            views.back()->image = images.back().get();
            // Every array element refers to the same object; since emplace keeps the first point
            // seen for a key, an array's first replayed bind is the point checked.
            std::vector<gfx::Buffer*> bufferList(binding.count, buffers.back().get());
            std::vector<gfx::ImageView*> viewList(binding.count, views.back().get());
            std::vector<gfx::Sampler*> samplerList(binding.count, nullptr);
            // A 64-byte range per element, used for the buffer bindings.
            std::vector<uint64_t> ranges(binding.count, 64);
            const gfx::DescriptorWrite write{bufferList.data(), samplerList.data(), viewList.data(),
                                             binding.count,     binding.binding,    0,
                                             nullptr,           ranges.data()};
            gldesc::updateDescriptorSets(set, 1, &write);
        }
        GLCommandList list;
        GLCommandWriter writer(list);
        const uint32_t offsets[2] = {0, 0};
        pipelineLayout.bindSet(writer, s, *set, 2, offsets);
        // Cleared after the sets are written, so only the calls replayed from bindSet are
        // inspected.
        fake.clear();
        replayCommandList(nullptr, list);
        // glBindTexture carries no unit, so the unit of the latest glActiveTexture is kept for it.
        uint32_t unit = 0;
        for (const gltest::GLCall& call : fake.calls())
        {
            // glBindBufferRange gives target, index and buffer in that order: the target is the
            // kind and the index the binding point.
            if (call.name == "glBindBufferRange")
                pointOf.emplace(std::pair{uint32_t(call.args[0]), uint32_t(call.args[2])},
                                uint32_t(call.args[1]));
            // GL_IMAGE_2D only tags storage images in the key; the unit is the first argument and
            // the texture the second.
            if (call.name == "glBindImageTexture")
                pointOf.emplace(std::pair{uint32_t(GL_IMAGE_2D), uint32_t(call.args[1])},
                                uint32_t(call.args[0]));
            if (call.name == "glActiveTexture")
                unit = uint32_t(call.args[0]) - GL_TEXTURE0;
            if (call.name == "glBindTexture")
                pointOf.emplace(std::pair{uint32_t(GL_TEXTURE_2D), uint32_t(call.args[1])}, unit);
        }
    }

    std::vector<uint32_t> vertexWords = readSpirv("remap.vert.spv");
    std::vector<uint32_t> fragmentWords = readSpirv("remap.frag.spv");
    spirv_cross::CompilerGLSL vertex(vertexWords);
    spirv_cross::CompilerGLSL fragment(fragmentWords);
    spirv_cross::Compiler* stages[2] = {&vertex, &fragment};

    // Each resource's kind and the (set, binding) it had before the remap.
    struct Declared
    {
        spirv_cross::Compiler* compiler;
        spirv_cross::ID id;
        uint32_t kind;
        uint32_t name;
    };
    // Collected before the remap, which overwrites the decorations that objectName reads here.
    std::vector<Declared> declared;
    for (spirv_cross::Compiler* compiler : stages)
    {
        const spirv_cross::ShaderResources resources = compiler->get_shader_resources();
        // The kind given to each resource list matches the key used for the fake's calls, so a
        // sampled image is looked up among glBindTexture points.
        const std::pair<const spirv_cross::SmallVector<spirv_cross::Resource>*, uint32_t> lists[] = {
            {&resources.uniform_buffers, GL_UNIFORM_BUFFER},
            {&resources.storage_buffers, GL_SHADER_STORAGE_BUFFER},
            {&resources.storage_images, GL_IMAGE_2D},
            {&resources.sampled_images, GL_TEXTURE_2D}};
        for (const auto& [list, kind] : lists)
            for (const spirv_cross::Resource& resource : *list)
                declared.push_back(
                    {compiler, resource.id, kind,
                     objectName(compiler->get_decoration(resource.id, spv::DecorationDescriptorSet),
                                compiler->get_decoration(resource.id, spv::DecorationBinding))});
    }
    ASSERT_EQ(declared.size(), 8u); // the camera block in both stages

    // Rewrites the decorations of both stages together, which the lookup below relies on.
    remapShaderBindings(stages, 2);
    for (const Declared& resource : declared)
    {
        SCOPED_TRACE("object " + std::to_string(resource.name) + " of kind " + std::to_string(resource.kind));
        const auto bound = pointOf.find({resource.kind, resource.name});
        ASSERT_NE(bound, pointOf.end());
        EXPECT_EQ(resource.compiler->get_decoration(resource.id, spv::DecorationBinding), bound->second);
        // The remap also strips the DescriptorSet decoration, leaving only the flat point.
        EXPECT_FALSE(resource.compiler->has_decoration(resource.id, spv::DecorationDescriptorSet));
    }
    // The GLSL the stages become names the flat points and no sets.
    const std::string glsl = fragment.compile();
    // The fragment stage's detail sampler must come out at flat point 3 in the generated GLSL.
    EXPECT_NE(glsl.find("binding = 3) uniform sampler2D detail"), std::string::npos) << glsl;
    EXPECT_EQ(glsl.find("set ="), std::string::npos) << glsl;

    gldesc::destroyDescriptorPool(pool);
    for (gfx::DescriptorSetLayout* layout : layouts)
        gldesc::destroyDescriptorSetLayout(layout);
}

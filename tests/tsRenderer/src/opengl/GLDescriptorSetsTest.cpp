/*
 * Exercises the GL descriptor model in three steps. A layout built from DescriptorBindings maps
 * each binding number to its first flat entry. Sets allocated from a pool hold one DescriptorEntry
 * per descriptor, and updateDescriptorSets fills those entries from DescriptorWrites.
 * GLPipelineLayout, built from the layouts of all sets, gives each set a base per resource kind,
 * and bindSet writes one GL call per entry into a GLCommandWriter at base plus index. The tests
 * replay that list into GLRecordingFake, so layout, update and bind must run in that order.
 */
#include "opengl/GLDescriptorSets.h"

#include "GLRecordingFake.h"
#include "opengl/GLCommandStream.h"

#include <gtest/gtest.h>
#include <memory>

using gltest::GLRecordingFake;

namespace
{

struct LayoutDeleter
{
    // The deleter lets a unique_ptr release each layout through gldesc when a test ends.
    void operator()(gfx::DescriptorSetLayout* layout) const { gldesc::destroyDescriptorSetLayout(layout); }
};
using LayoutPtr = std::unique_ptr<gfx::DescriptorSetLayout, LayoutDeleter>;

LayoutPtr makeLayout(std::vector<gfx::DescriptorBinding> bindings)
{
    // The vector is taken by value, so the data pointer stays valid through the create call.
    return LayoutPtr(gldesc::createDescriptorSetLayout(bindings.size(), bindings.data()));
}

// One set of the layout from a pool of its own.
struct OneSet
{
    // Creates the pool from a single count value of 1 and allocates the one set from it at once.
    // The last test shows that a further allocation from such a pool is refused.
    explicit OneSet(gfx::DescriptorSetLayout* layout)
    {
        const uint64_t count = 1;
        pool = gldesc::createDescriptorPool(1, &count);
        gldesc::allocateDescriptorSets(pool, layout, 1, &set);
    }
    ~OneSet() { gldesc::destroyDescriptorPool(pool); }
    gfx::DescriptorPool* pool = nullptr;
    gfx::DescriptorSet* set = nullptr;
};

// The GL calls binding the set at that set index issues.
std::vector<gltest::GLCall> bindCalls(GLRecordingFake& fake, const GLPipelineLayout& layout, uint32_t index,
                                      const gfx::DescriptorSet& set, std::vector<uint32_t> offsets = {})
{
    // A fresh list is used on each call, so only this set's commands are replayed.
    GLCommandList list;
    GLCommandWriter writer(list);
    // Dynamic offsets go in as a count and a pointer; an empty vector passes a count of 0.
    layout.bindSet(writer, index, set, uint32_t(offsets.size()), offsets.data());
    // The fake is cleared after writing and before replay, so the result holds only the replay's
    // calls.
    fake.clear();
    replayCommandList(nullptr, list);
    return fake.calls();
}

constexpr uint32_t fragment = gfx::ShaderStage::Fragment;

} // namespace

// Entries follow the bindings in ascending number, each binding taking count entries; numbers no
// binding has point at entry 0.
TEST(GLDescriptorSets, LayoutNumbersEntriesByBinding)
{
    // Binding 2 holds one uniform buffer and binding 0 holds three combined samplers, listed out
    // of order. Ordered by number, binding 0 takes entries 0 to 2 and binding 2 takes entry 3. So
    // firstEntry is {0, 0, 3}, with the absent binding 1 at 0, and the layout holds 4 descriptors.
    LayoutPtr layout = makeLayout({{gfx::DescriptorType::UniformBuffer, fragment, 1, 2, 0},
                                   {gfx::DescriptorType::CombinedImageSampler, fragment, 3, 0, 0}});
    EXPECT_EQ(layout->firstEntry, (std::vector<uint64_t>{0, 0, 3}));
    EXPECT_EQ(layout->totalDescriptors, 4u);
    OneSet one(layout.get());
    std::vector<uint32_t> kinds;
    // Each entry takes its kind from its binding: three equal values for binding 0 and a different
    // one for binding 2.
    for (const gfx::DescriptorEntry& entry : one.set->entries)
        kinds.push_back(entry.kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 0, 0, 4}));
}

// A kind's base in set s counts that kind's descriptors in the sets before it.
TEST(GLDescriptorSets, PipelineLayoutBasesCountEarlierSets)
{
    // Set 0 holds two storage buffers (one plain, one dynamic), one storage image and two combined
    // samplers, but no uniform buffer.
    LayoutPtr set0 = makeLayout({{gfx::DescriptorType::StorageBuffer, 32, 1, 0, 1},
                                 {gfx::DescriptorType::StorageBufferDynamic, 32, 1, 1, 3},
                                 {gfx::DescriptorType::StorageImage, 32, 1, 2, 2},
                                 {gfx::DescriptorType::CombinedImageSampler, 32, 2, 3, 0}});
    LayoutPtr set1 = makeLayout({{gfx::DescriptorType::StorageImage, 32, 1, 0, 1},
                                 {gfx::DescriptorType::StorageBuffer, 32, 1, 1, 1},
                                 {gfx::DescriptorType::UniformBufferDynamic, 32, 1, 2, 0}});
    const gfx::DescriptorSetLayout* layouts[2] = {set0.get(), set1.get()};
    GLPipelineLayout pipeline(2, layouts);
    ASSERT_EQ(pipeline.sets.size(), 2u);
    // These bases count set 0 alone: storage buffers 1 + 1 = 2, storage images 1, textures 2 and
    // uniform buffers 0.
    EXPECT_EQ(pipeline.sets[1].storageBufferBase, 2u);
    EXPECT_EQ(pipeline.sets[1].storageImageBase, 1u);
    EXPECT_EQ(pipeline.sets[1].textureBase, 2u);
    EXPECT_EQ(pipeline.sets[1].uniformBufferBase, 0u);
    // There is one access record per storage image across both sets, in set order. Set 0's image,
    // whose binding ends in 2, is write-only. Set 1's image, whose binding ends in 1, is
    // read-only.
    ASSERT_EQ(pipeline.imageAccess.size(), 2u);
    EXPECT_TRUE(pipeline.imageAccess[0].write && !pipeline.imageAccess[0].read);
    EXPECT_TRUE(pipeline.imageAccess[1].read && !pipeline.imageAccess[1].write);
}

// Binding a set emits, per entry, the call of its kind at base + index: buffers with their offset
// plus the dynamic offset and the range rounded up to 16 bytes, combined samplers as texture,
// sampler and level range, storage images with the access of their binding at the view's level.
TEST(GLDescriptorSets, BindingASetEmitsFlatBindingPoints)
{
    GLRecordingFake fake;
    // Set 0 gives set 1 these bases: storage buffers 2, storage images 1, textures 2 and uniform
    // buffers 0.
    LayoutPtr first = makeLayout({{gfx::DescriptorType::StorageBuffer, 32, 2, 0, 1},
                                  {gfx::DescriptorType::StorageImage, 32, 1, 1, 3},
                                  {gfx::DescriptorType::CombinedImageSampler, fragment, 2, 2, 0}});
    LayoutPtr second = makeLayout({{gfx::DescriptorType::UniformBufferDynamic, fragment, 1, 0, 0},
                                   {gfx::DescriptorType::StorageImage, 32, 1, 1, 1},
                                   {gfx::DescriptorType::StorageImage, 32, 1, 2, 2},
                                   {gfx::DescriptorType::SampledImage, fragment, 1, 3, 0},
                                   {gfx::DescriptorType::CombinedImageSampler, fragment, 1, 4, 0},
                                   {gfx::DescriptorType::StorageBufferDynamic, 32, 1, 5, 3}});
    const gfx::DescriptorSetLayout* layouts[2] = {first.get(), second.get()};
    GLPipelineLayout pipeline(2, layouts);

    gfx::Buffer uniform, storage;
    uniform.name = 11;
    storage.name = 12;
    gfx::Image array;
    array.name = 21;
    array.kind = gfx::ImageKind::Image2D;
    array.layers = 4;
    array.format = gfx::PixelFormat::R32Float;
    gfx::Image plain = array;
    plain.name = 22;
    plain.layers = 1;
    plain.format = gfx::PixelFormat::R8G8B8A8Unorm;
    // The views' numbers reach the calls as levels: level 2 for the four-layer image, and base 0
    // with max 1000 for the sampled plain image.
    gfx::ImageView arrayLevel2{&array, 2, 2}, plainView{&plain, 0, 1000};
    gfx::Sampler sampler{31};

    OneSet one(second.get());
    gfx::Buffer* uniforms[] = {&uniform};
    gfx::Buffer* storages[] = {&storage};
    const uint64_t uniformOffset[] = {256}, uniformRange[] = {100};
    const uint64_t storageOffset[] = {0}, storageRange[] = {64};
    gfx::ImageView* arrayViews[] = {&arrayLevel2};
    gfx::ImageView* plainViews[] = {&plainView};
    gfx::Sampler* samplers[] = {&sampler};
    // The fields are, in order: buffers, samplers, views, count, binding, first element, offsets
    // and ranges. There is one write per binding of the second layout.
    const gfx::DescriptorWrite writes[] = {
        {uniforms, nullptr, nullptr, 1, 0, 0, uniformOffset, uniformRange},
        {nullptr, nullptr, arrayViews, 1, 1, 0, nullptr, nullptr},
        {nullptr, nullptr, plainViews, 1, 2, 0, nullptr, nullptr},
        {nullptr, nullptr, plainViews, 1, 3, 0, nullptr, nullptr},
        {nullptr, samplers, plainViews, 1, 4, 0, nullptr, nullptr},
        {storages, nullptr, nullptr, 1, 5, 0, storageOffset, storageRange},
    };
    gldesc::updateDescriptorSets(one.set, 6, writes);

    // The dynamic offsets 512 and 1024 are taken in binding order, first by the dynamic uniform
    // and then by the dynamic storage buffer.
    const auto calls = bindCalls(fake, pipeline, 1, *one.set, {512, 1024});
    // Uniform: index 0 + 0, offset 256 + 512 = 768, and range 100 rounded up to 112. Storage
    // images: units 1 + 0 and 1 + 1, and only the four-layer image binds layered. Storage buffer:
    // index 2 + 0, offset 0 + 1024, and range 64, already a multiple of 16.
    const std::vector<gltest::GLCall> expected = {
        {"glBindBufferRange", {GL_UNIFORM_BUFFER, 0, 11, 256 + 512, 112}},
        {"glBindImageTexture", {1, 21, 2, 1, 0, GL_READ_ONLY, GL_R32F}},
        {"glBindImageTexture", {2, 22, 0, 0, 0, GL_WRITE_ONLY, GL_RGBA8}},
        // The sampled image takes texture unit 2 and binds nothing; the combined one is unit 3.
        {"glActiveTexture", {GL_TEXTURE0 + 3}},
        {"glBindTexture", {GL_TEXTURE_2D, 22}},
        {"glBindSampler", {3, 31}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000}},
        {"glBindBufferRange", {GL_SHADER_STORAGE_BUFFER, 2, 12, 1024, 64}},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].name, expected[i].name);
        // Only the expected leading arguments are compared; the fake may record more.
        std::vector<double> args(calls[i].args.begin(), calls[i].args.begin() + expected[i].args.size());
        EXPECT_EQ(args, expected[i].args);
    }
}

// An array of four combined samplers in a set whose base is 2 uses texture units 2 to 5; a write
// from element 2 fills elements 2 and 3 only.
TEST(GLDescriptorSets, ArrayBindingsTakeConsecutiveUnitsAndWritesKeepTheirElement)
{
    GLRecordingFake fake;
    // Set 0's two combined samplers make set 1's texture base 2.
    LayoutPtr first = makeLayout({{gfx::DescriptorType::CombinedImageSampler, fragment, 2, 0, 0}});
    LayoutPtr second = makeLayout({{gfx::DescriptorType::CombinedImageSampler, fragment, 4, 0, 0}});
    const gfx::DescriptorSetLayout* layouts[2] = {first.get(), second.get()};
    GLPipelineLayout pipeline(2, layouts);

    gfx::Image cube;
    cube.kind = gfx::ImageKind::Cube;
    cube.layers = 6;
    // These are cube views, so every texture bind is expected to use GL_TEXTURE_CUBE_MAP.
    gfx::ImageView views[4] = {{&cube, 0, 1000}, {&cube, 0, 1000}, {&cube, 0, 1000}, {&cube, 0, 1000}};
    gfx::Sampler sampler{5};
    gfx::ImageView* viewList[4] = {&views[0], &views[1], &views[2], &views[3]};
    gfx::Sampler* samplers[4] = {&sampler, &sampler, &sampler, &sampler};
    OneSet one(second.get());
    // This write fills all four elements of binding 0, starting at element 0.
    const gfx::DescriptorWrite all{nullptr, samplers, viewList, 4, 0, 0, nullptr, nullptr};
    gldesc::updateDescriptorSets(one.set, 1, &all);
    std::vector<double> units;
    for (const auto& call : bindCalls(fake, pipeline, 1, *one.set))
    {
        if (call.name == "glActiveTexture")
            units.push_back(call.args[0] - GL_TEXTURE0);
        if (call.name == "glBindTexture")
        {
            EXPECT_DOUBLE_EQ(call.args[0], GL_TEXTURE_CUBE_MAP);
        }
    }
    // The four elements use units 2 + 0 through 2 + 3.
    EXPECT_EQ(units, (std::vector<double>{2, 3, 4, 5}));

    gfx::Image other;
    gfx::ImageView otherViews[2] = {{&other, 0, 1000}, {&other, 0, 1000}};
    gfx::ImageView* otherList[2] = {&otherViews[0], &otherViews[1]};
    // Two views are written starting at element 2.
    const gfx::DescriptorWrite tail{nullptr, samplers, otherList, 2, 0, 2, nullptr, nullptr};
    gldesc::updateDescriptorSets(one.set, 1, &tail);
    // Element 1 keeps the first write's view; only elements 2 and 3 change.
    EXPECT_EQ(one.set->entries[1].view, &views[1]);
    EXPECT_EQ(one.set->entries[2].view, &otherViews[0]);
    EXPECT_EQ(one.set->entries[3].view, &otherViews[1]);
}

// Writes outside the layout and allocations beyond the pool are refused and touch nothing.
TEST(GLDescriptorSets, OutOfRangeWritesAndAllocationsAreRefused)
{
    // The layout has a single binding, number 1, of two uniform buffers, so binding 0 does not
    // exist.
    LayoutPtr layout = makeLayout({{gfx::DescriptorType::UniformBuffer, fragment, 2, 1, 0}});
    OneSet one(layout.get());
    gfx::Buffer buffer;
    gfx::Buffer* buffers[3] = {&buffer, &buffer, &buffer};
    const uint64_t ranges[3] = {16, 16, 16};
    const gfx::DescriptorWrite writes[] = {
        {buffers, nullptr, nullptr, 1, 0, 0, nullptr, ranges}, // binding 0 does not exist
        {buffers, nullptr, nullptr, 3, 1, 0, nullptr, ranges}, // three elements into two
        {buffers, nullptr, nullptr, 1, 1, 2, nullptr, ranges}, // element 2 of two
        {buffers, nullptr, nullptr, 1, 7, 0, nullptr, ranges}, // past the largest binding
    };
    // Each bad write is refused whole, so no entry gets a buffer, not even the in-range elements
    // of the three-into-two write.
    gldesc::updateDescriptorSets(one.set, 4, writes);
    for (const gfx::DescriptorEntry& entry : one.set->entries)
        EXPECT_EQ(entry.buffer, nullptr);

    // Both outputs start non-null, so reading null afterwards shows that the failed call wrote
    // them.
    gfx::DescriptorSet* more[2] = {&*one.set, &*one.set};
    // The pool's one set is already taken, so asking for two more fails.
    gldesc::allocateDescriptorSets(one.pool, layout.get(), 2, more);
    EXPECT_EQ(more[0], nullptr);
    EXPECT_EQ(more[1], nullptr);
}

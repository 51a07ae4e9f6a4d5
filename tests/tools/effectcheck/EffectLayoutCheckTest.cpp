// An effect whose bindings or vertex layout differ from its SPIR-V never reaches a package: the
// check names the effect and what differs, and the package is left as it was.

#include "loader/EffectLayoutCheck.h"

#include "content/effects/EffectTable.h"
#include "loader/AssetPackage.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace ts;
using namespace ts::content;

namespace
{

// The debug draw's effect: shaders in two stages, uniform blocks in three sets.
EffectDesc unlitPrimitive()
{
    for (const EffectDesc& effect : routineEffects())
        if (effect.name == "simplePrimitiveUnlit")
            return effect;
    ADD_FAILURE() << "simplePrimitiveUnlit is not in the effect table";
    return {};
}

TEST(EffectLayoutCheck, EveryRoutineEffectAgreesWithItsShaders)
{
    AssetPackage package;
    std::string error;
    const std::vector<EffectDesc> effects = routineEffects();
    ASSERT_TRUE(appendEffects(package, effects, {CORVANE_SHADER_DIR}, &error)) << error;
    ASSERT_EQ(package.effects.size(), effects.size());
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_EQ(package.strings[package.effects[i].header.nameIndex], effects[i].name);

    // Full-screen effects share the vertex shader: each module and layout is stored once, also
    // across calls.
    AssetPackage shared;
    for (const char* name : {"first", "second"})
    {
        EffectDesc effect = fullscreenEffect(name, "DebugDraw/simplePrimitiveUnlit.frag.spv", false);
        effect.bindings = {{2, 0, kUniform, kFragment}};
        ASSERT_TRUE(appendEffects(shared, {effect}, {CORVANE_SHADER_DIR}, &error)) << error;
    }
    EXPECT_EQ(shared.shaders.size(), 2u);
    EXPECT_EQ(shared.vertexLayouts.size(), 1u);
    EXPECT_EQ(shared.effects.size(), 2u);
}

// The places in a SPIR-V module where an array of images or samplers is indexed by something other
// than a constant (as a device without shaderSampledImageArrayDynamicIndexing, lavapipe among them,
// does not allow), each as "%<id>".
std::vector<std::string> variableImageArrayIndices(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    std::set<uint32_t> constants, imageKinds, imageArrays, imageArrayPointers, imageArrayVariables;
    std::vector<std::string> found;
    for (size_t at = 5; at < words.size() && (words[at] >> 16) > 0; at += words[at] >> 16)
    {
        const uint32_t op = words[at] & 0xFFFFu;
        const uint32_t* operand = &words[at + 1];
        if (op == 43 || op == 50) // OpConstant, OpSpecConstant: result type, result
            constants.insert(operand[1]);
        else if (op == 25 || op == 26 || op == 27) // OpTypeImage, OpTypeSampler, OpTypeSampledImage
            imageKinds.insert(operand[0]);
        else if ((op == 28 || op == 29) && imageKinds.count(operand[1])) // OpType(Runtime)Array
            imageArrays.insert(operand[0]);
        else if (op == 32 && imageArrays.count(operand[2])) // OpTypePointer: result, class, type
            imageArrayPointers.insert(operand[0]);
        else if (op == 59 && imageArrayPointers.count(operand[0])) // OpVariable: type, result
            imageArrayVariables.insert(operand[1]);
        else if ((op == 65 || op == 66) && imageArrayVariables.count(operand[2]) &&
                 !constants.count(operand[3])) // Op(InBounds)AccessChain: type, result, base, index
            found.push_back("%" + std::to_string(operand[1]));
    }
    return found;
}

// Every effect runs on a device that cannot index an array of images with a variable: the shadow
// maps are picked by constant slots. The scanner itself finds the variable index of a test shader.
TEST(EffectLayoutCheck, NoShaderIndexesAnImageArrayWithAVariable)
{
    std::set<std::string> files;
    for (const EffectDesc& effect : routineEffects())
        for (const std::string& file : {effect.vertexShader, effect.fragmentShader, effect.computeShader})
            if (!file.empty())
                files.insert(file);
    for (const std::string& file : files)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readSpirvFile(std::string(CORVANE_SHADER_DIR) + "/" + file, bytes)) << file;
        EXPECT_EQ(variableImageArrayIndices(bytes), std::vector<std::string>{}) << file;
    }
    std::vector<uint8_t> indexed;
    ASSERT_TRUE(readSpirvFile(std::string(CORVANE_TEST_SHADER_DIR) + "/indexedImages.frag.spv", indexed));
    EXPECT_EQ(variableImageArrayIndices(indexed).size(), 1u);
}

TEST(EffectLayoutCheck, AMismatchNamesTheEffectAndLeavesThePackageAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(EffectDesc&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"binding moved", [](EffectDesc& e) { e.bindings[3].binding = 1; },
         "set 2 binding 0: the shaders declare a uniform buffer the effect does not list"},
        {"listed but never declared",
         [](EffectDesc& e) {
             e.bindings.push_back({2, 5, kImage, kFragment});
         },
         "set 2 binding 5: listed, but no shader of the effect declares it"},
        {"wrong type", [](EffectDesc& e) { e.bindings[3].type = kImage; },
         "set 2 binding 0: listed as type 0, the shaders declare a uniform buffer"},
        {"wrong array size", [](EffectDesc& e) { e.bindings[1].count = 4; },
         "set 1 binding 0: listed with 4 elements, the shaders declare 1"},
        {"stage missing", [](EffectDesc& e) { e.bindings[0].stages = kFragment; },
         "set 0 binding 0: listed for stages 2, read by stages 1"},
        {"vertex layout too short", [](EffectDesc& e) { e.vertexLayout = {}; },
         "vertex input 0 lies outside the vertex layout of 0 attributes"},
        {"vertex attribute too narrow", [](EffectDesc& e) { e.vertexLayout = {kTexCoordFormat}; },
         "vertex input 0 reads 3 components, the layout's format 51 has 2"},
        {"shader missing", [](EffectDesc& e) { e.fragmentShader = "DebugDraw/none.frag.spv"; },
         "DebugDraw/none.frag.spv is missing from the shader folders or is no SPIR-V module"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AssetPackage package;
        package.strings = {"kept"};
        EffectDesc effect = unlitPrimitive();
        c.breakIt(effect);
        std::string error;
        EXPECT_FALSE(appendEffects(package, {effect}, {CORVANE_SHADER_DIR}, &error));
        EXPECT_NE(error.find("effect \"simplePrimitiveUnlit\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(package.strings, std::vector<std::string>{"kept"});
        EXPECT_TRUE(package.shaders.empty());
        EXPECT_TRUE(package.vertexLayouts.empty());
        EXPECT_TRUE(package.effects.empty());
    }
}

} // namespace

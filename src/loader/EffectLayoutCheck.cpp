/*
 * Checks each effect of a package against its shaders. Each stage's SPIR-V is reflected with
 * SPIRV-Cross, and the resources the stages declare are merged into one map keyed by set and
 * binding. That map is compared with the effect's binding records in both directions, and vertex
 * stages are also checked against the effect's vertex layout. Problems come back as readable error
 * lines, with an empty list meaning the effect is consistent; checkEffectLayouts gathers them for
 * all effects in order.
 */
#include "loader/EffectLayoutCheck.h"

#include "gfx/PixelFormat.h"
#include "loader/AssetPackage.h"

#include <cstring>
#include <map>
#include <spirv_cross/spirv_cross.hpp>
#include <utility>

namespace ts
{

namespace
{

// What a shader can declare at a binding, each matching some of the package's binding types.
enum class ResourceKind
{
    UniformBuffer,
    StorageBuffer,
    SampledImage,
    StorageImage,
    Unsupported, // separate images and samplers, acceleration structures...
};

// Phrase used in the error lines; Unsupported and any unlisted value read as a separate image or
// sampler.
const char* kindName(ResourceKind kind)
{
    switch (kind)
    {
    case ResourceKind::UniformBuffer:
        return "a uniform buffer";
    case ResourceKind::StorageBuffer:
        return "a storage buffer";
    case ResourceKind::SampledImage:
        return "a sampled image";
    case ResourceKind::StorageImage:
        return "a storage image";
    default:
        return "a separate image or sampler";
    }
}

// A uniform buffer accepts both uniform buffer types, and a sampled image accepts every type up to
// LayeredTexture. Unsupported never matches, so such a resource is always reported.
bool typeMatches(ResourceKind kind, uint32_t type)
{
    switch (kind)
    {
    case ResourceKind::UniformBuffer:
        return type == EffectBindingRecord::UniformBufferDynamic ||
               type == EffectBindingRecord::UniformBuffer;
    case ResourceKind::StorageBuffer:
        return type == EffectBindingRecord::StorageBufferDynamic;
    case ResourceKind::SampledImage:
        return type <= EffectBindingRecord::LayeredTexture;
    case ResourceKind::StorageImage:
        return type == EffectBindingRecord::StorageImage;
    default:
        return false;
    }
}

struct Declared
{
    // 1 for a resource that is not an array, otherwise its first array dimension.
    ResourceKind kind;
    uint32_t count;
    uint32_t stages; // ShaderBlockHeader stage bits of the shaders that declare it
};

using BindingKey = std::pair<uint32_t, uint32_t>; // set, binding

std::string where(const std::string& effect, const BindingKey& key)
{
    return "effect " + effect + ": set " + std::to_string(key.first) + " binding " +
           std::to_string(key.second);
}

// Adds the shader's declared resources to `declared`; false when a resource is declared twice with
// different kinds or sizes across stages (reported through errors).
void reflectBindings(const spirv_cross::Compiler& compiler, uint32_t stage, const std::string& effect,
                     std::map<BindingKey, Declared>& declared, std::vector<std::string>& errors)
{
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
    const auto add = [&](const spirv_cross::SmallVector<spirv_cross::Resource>& list, ResourceKind kind)
    {
        for (const spirv_cross::Resource& resource : list)
        {
            // Keys come from the DescriptorSet and Binding decorations of the resource.
            const BindingKey key{compiler.get_decoration(resource.id, spv::DecorationDescriptorSet),
                                 compiler.get_decoration(resource.id, spv::DecorationBinding)};
            const spirv_cross::SPIRType& type = compiler.get_type(resource.type_id);
            const uint32_t count = type.array.empty() ? 1u : type.array[0];
            // The first stage to declare a key fixes its kind and count; later stages only add
            // their stage bit. A differing kind or count adds an error but still merges the bit. A
            // uniform buffer at set 0 binding 1 in both vertex and fragment shaders ends as one
            // entry with stages Vertex | Fragment.
            auto [it, inserted] = declared.emplace(key, Declared{kind, count, stage});
            if (inserted)
                continue;
            if (it->second.kind != kind || it->second.count != count)
                errors.push_back(where(effect, key) + ": the stages declare it differently");
            it->second.stages |= stage;
        }
    };
    add(resources.uniform_buffers, ResourceKind::UniformBuffer);
    add(resources.storage_buffers, ResourceKind::StorageBuffer);
    add(resources.sampled_images, ResourceKind::SampledImage);
    add(resources.storage_images, ResourceKind::StorageImage);
    // Separate images and samplers are recorded as Unsupported so they still take part in the
    // comparison.
    add(resources.separate_images, ResourceKind::Unsupported);
    add(resources.separate_samplers, ResourceKind::Unsupported);
}

void checkVertexInputs(const spirv_cross::Compiler& compiler, const std::string& effect,
                       const std::vector<uint32_t>& layout, std::vector<std::string>& errors)
{
    for (const spirv_cross::Resource& input : compiler.get_shader_resources().stage_inputs)
    {
        // The location indexes the layout's formats, and the input's vector width must equal that
        // format's component count: a vec3 read from a four-component format is reported.
        const uint32_t location = compiler.get_decoration(input.id, spv::DecorationLocation);
        const uint32_t width = compiler.get_type(input.type_id).vecsize;
        const std::string at = "effect " + effect + ": vertex input " + std::to_string(location);
        if (location >= layout.size())
            errors.push_back(at + " lies outside the vertex layout of " + std::to_string(layout.size()) +
                             " attributes");
        else if (gfx::pixelFormatInfo(layout[location]).components != width)
            errors.push_back(at + " reads " + std::to_string(width) + " components, the layout's format " +
                             std::to_string(layout[location]) + " has " +
                             std::to_string(gfx::pixelFormatInfo(layout[location]).components));
    }
}

} // namespace

std::string effectName(const AssetPackage& package, size_t e)
{
    // Appended, not "#" + std::to_string(e): GCC 12 warns falsely (-Wrestrict) about that form.
    const uint32_t index = package.effects[e].header.nameIndex;
    // A name index outside the string list gives "#" and the effect's number; otherwise the name
    // is quoted and cut at its first NUL by c_str().
    if (index >= package.strings.size())
        return std::string("#").append(std::to_string(e));
    return std::string("\"").append(package.strings[index].c_str()).append("\"");
}

std::vector<std::string> checkEffectLayout(const AssetPackage& package, size_t e)
{
    std::vector<std::string> errors;
    const PackageEffect& effect = package.effects[e];
    const std::string name = effectName(package, e);
    std::map<BindingKey, Declared> declared;
    for (const EffectStageRecord& stage : effect.stages)
    {
        // A missing shader adds an error, and the remaining stages are still checked.
        if (stage.shaderIndex >= package.shaders.size())
        {
            errors.push_back("effect " + name + ": its shader " + std::to_string(stage.shaderIndex) +
                             " does not exist");
            continue;
        }
        const std::vector<uint8_t>& code = package.shaders[stage.shaderIndex].code;
        // SPIRV-Cross takes the code as 32-bit words; the division drops any bytes past the last
        // whole word.
        std::vector<uint32_t> words(code.size() / 4);
        std::memcpy(words.data(), code.data(), words.size() * 4);
        try
        {
            // The Compiler constructor parses the module and throws on code it cannot read; the
            // catch turns that into an error line instead of ending the check.
            const spirv_cross::Compiler compiler(std::move(words));
            reflectBindings(compiler, stage.stage, name, declared, errors);
            if (stage.stage == ShaderBlockHeader::Vertex)
            {
                // Without a valid vertex layout the inputs are checked against an empty list, so
                // every vertex input is reported as outside it.
                const std::vector<uint32_t> none;
                checkVertexInputs(compiler, name,
                                  effect.header.vertexLayoutIndex < package.vertexLayouts.size()
                                      ? package.vertexLayouts[effect.header.vertexLayoutIndex].formats
                                      : none,
                                  errors);
            }
        }
        catch (const std::exception& failure)
        {
            errors.push_back("effect " + name + ": its shader " + std::to_string(stage.shaderIndex) +
                             " is no readable SPIR-V (" + failure.what() + ")");
        }
    }
    // Records keyed by set and binding; when a pair is listed twice, only the first record is
    // compared below.
    std::map<BindingKey, const EffectBindingRecord*> listed;
    for (const EffectBindingRecord& record : effect.bindings)
        if (!listed.emplace(BindingKey{record.set, record.binding}, &record).second)
            errors.push_back(where(name, {record.set, record.binding}) + " is listed twice");
    for (const auto& [key, shader] : declared)
    {
        auto it = listed.find(key);
        if (it == listed.end())
        {
            errors.push_back(where(name, key) + ": the shaders declare " + kindName(shader.kind) +
                             " the effect does not list");
            continue;
        }
        const EffectBindingRecord& record = *it->second;
        if (!typeMatches(shader.kind, record.type))
            errors.push_back(where(name, key) + ": listed as type " + std::to_string(record.type) +
                             ", the shaders declare " + kindName(shader.kind));
        if (record.arrayCount != shader.count)
            errors.push_back(where(name, key) + ": listed with " + std::to_string(record.arrayCount) +
                             " elements, the shaders declare " + std::to_string(shader.count));
        // A record may list more stages than the ones that read it, but it must include all of
        // them: Vertex | Fragment listed for a fragment-only read passes, while the reverse is
        // reported.
        if ((record.stages & shader.stages) != shader.stages)
            errors.push_back(where(name, key) + ": listed for stages " + std::to_string(record.stages) +
                             ", read by stages " + std::to_string(shader.stages));
    }
    // The last pass reports records that no stage declares.
    for (const auto& [key, record] : listed)
        if (!declared.count(key))
            errors.push_back(where(name, key) + ": listed, but no shader of the effect declares it");
    return errors;
}

std::vector<std::string> checkEffectLayouts(const AssetPackage& package)
{
    std::vector<std::string> errors;
    for (size_t e = 0; e < package.effects.size(); ++e)
    {
        // Errors are appended effect by effect, in section order.
        std::vector<std::string> found = checkEffectLayout(package, e);
        errors.insert(errors.end(), found.begin(), found.end());
    }
    return errors;
}

} // namespace ts

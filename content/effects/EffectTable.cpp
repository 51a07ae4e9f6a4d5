/*
 * Builds the descriptions that the routines' effect lists share and writes them into an asset
 * package. appendEffects walks the effects in order and reads each stage's SPIR-V from the shader
 * folders. It reuses any shader, vertex layout or name string the package already holds, and
 * appends one package effect per description. Only after all of them are appended does it run the
 * layout check. Any failure, whether a missing file or a mismatch, truncates the package's four
 * tables back to their sizes at entry.
 */
#include "content/effects/EffectTable.h"

#include "loader/AssetPackage.h"
#include "loader/EffectLayoutCheck.h"

#include <fstream>
#include <iterator>

namespace ts::content
{

const std::vector<uint32_t>& sceneVertexLayout()
{
    // A function-local static, built on the first call; every caller gets a reference to the same
    // vector.
    static const std::vector<uint32_t> layout = {kPositionFormat, kPositionFormat, kTexCoordFormat};
    return layout;
}

EffectDesc fullscreenEffect(const std::string& name, const std::string& fragmentShader, bool withUniforms)
{
    EffectDesc effect;
    effect.name = name;
    effect.vertexShader = "common/fullscreen.vert.spv";
    effect.fragmentShader = fragmentShader;
    effect.vertexLayout = {kPositionFormat, kTexCoordFormat};
    effect.bindings.push_back({0, 0, kImage, kFragment});
    // Without uniforms the effect has only the image at binding 0; callers may add to or replace
    // the bindings afterwards.
    if (withUniforms)
        effect.bindings.push_back({0, 1, kDynamicUniform, kFragment});
    return effect;
}

bool readSpirvFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // istreambuf_iterator reads every byte raw, so no whitespace is skipped.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Rejects a read error, an empty file and any size that is not a multiple of four: a 1022-byte
    // file fails, and a 1024-byte one holds 256 words.
    return !file.bad() && !bytes.empty() && bytes.size() % 4 == 0;
}

namespace
{

// Index of the string in the package's table, appended when it is not there.
uint32_t stringIndex(std::vector<std::string>& strings, const std::string& text)
{
    // Linear search, so equal text always gets the index of its first copy.
    for (size_t i = 0; i < strings.size(); ++i)
        if (strings[i] == text)
            return static_cast<uint32_t>(i);
    strings.push_back(text);
    return static_cast<uint32_t>(strings.size() - 1);
}

EffectBindingRecord bindingRecord(const EffectBindingDesc& desc)
{
    EffectBindingRecord record;
    record.set = desc.set;
    record.binding = desc.binding;
    record.stages = desc.stages;
    record.type = desc.type;
    record.arrayCount = desc.count;
    record.semantic = desc.semantic;
    return record;
}

} // namespace

bool appendEffects(AssetPackage& package, const std::vector<EffectDesc>& effects,
                   const std::vector<std::string>& shaderFolders, std::string* error)
{
    // Sizes at entry. Every table is only appended to below, so resizing back to them in fail
    // undoes the whole call.
    const size_t strings = package.strings.size(), shaders = package.shaders.size(),
                 layouts = package.vertexLayouts.size(), packageEffects = package.effects.size();
    const auto fail = [&](const std::string& message)
    {
        package.strings.resize(strings);
        package.shaders.resize(shaders);
        package.vertexLayouts.resize(layouts);
        package.effects.resize(packageEffects);
        if (error)
            *error = message;
        return false;
    };

    // Each module is stored once, also when an earlier effect or the scene stored it already.
    const auto shaderIndex = [&](const std::string& file, uint32_t& index)
    {
        PackageShader shader;
        shader.header.format = ShaderBlockHeader::kFormatSpirv;
        bool found = false;
        // Folders are tried in order and the first whose file passes readSpirvFile wins; a bad
        // file in one folder falls through to the next.
        for (size_t f = 0; f < shaderFolders.size() && !found; ++f)
            found = readSpirvFile(shaderFolders[f] + "/" + file, shader.code);
        if (!found)
            return false;
        index = 0;
        // Matches by bytes, not by path: two paths with identical code share one index.
        while (index < package.shaders.size() && package.shaders[index].code != shader.code)
            ++index;
        if (index == package.shaders.size())
            package.shaders.push_back(std::move(shader));
        return true;
    };

    for (const EffectDesc& desc : effects)
    {
        PackageEffect effect;
        // Stages are recorded in this fixed order and empty paths are skipped, so a compute effect
        // gets one stage and a full-screen effect gets two.
        const std::pair<uint32_t, const std::string*> stages[] = {{kVertex, &desc.vertexShader},
                                                                  {kFragment, &desc.fragmentShader},
                                                                  {kCompute, &desc.computeShader}};
        for (const auto& [stage, file] : stages)
        {
            if (file->empty())
                continue;
            uint32_t index = 0;
            if (!shaderIndex(*file, index))
                return fail("effect \"" + desc.name + "\": " + *file +
                            " is missing from the shader folders or is no SPIR-V module");
            effect.stages.push_back({stage, index});
        }
        // Compute effects carry no vertex layout and leave the header's layout index untouched.
        if (!desc.vertexLayout.empty())
        {
            uint32_t layout = 0;
            while (layout < package.vertexLayouts.size() &&
                   package.vertexLayouts[layout].formats != desc.vertexLayout)
                ++layout;
            if (layout == package.vertexLayouts.size())
                package.vertexLayouts.push_back(PackageVertexLayout{desc.vertexLayout});
            effect.header.vertexLayoutIndex = layout;
        }
        effect.header.nameIndex = stringIndex(package.strings, desc.name);
        for (const EffectBindingDesc& binding : desc.bindings)
            effect.bindings.push_back(bindingRecord(binding));
        package.effects.push_back(std::move(effect));
    }

    const std::vector<std::string> mismatches = checkEffectLayouts(package);
    if (!mismatches.empty())
    {
        std::string message;
        // Joins the mismatch lines with newlines, with no trailing one.
        for (const std::string& line : mismatches)
            message += (message.empty() ? "" : "\n") + line;
        return fail(message);
    }
    return true;
}

} // namespace ts::content

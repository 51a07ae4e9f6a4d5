/*
 * Draws opaque geometry into a graphics pass. The pass has depth at 0, colour at 1, an optional
 * second colour at 2 and an optional auxiliary target; the lit input slots follow these. init
 * builds the pass and its draw state, and createPipelines fills the binding sets.
 * setInputConnection and getOutputConnection wire the pass into the chain; update refreshes the
 * object sets and execute draws through the processor. With both the second colour and the
 * auxiliary output on, each effect is swapped for its "SeparateAmbient" variant when one binds the
 * same way; the lookup happens once per effect under a lock and is cached.
 */
#include "renderpipeline/OpaqueRoutine.h"

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The auxiliary target's format is fixed, whatever the colour format.
constexpr uint32_t kAuxiliaryFormat = gfx::PixelFormat::R8G8B8A8Unorm;

void logUnhandled(const char* where)
{
    // Logged as a fatal error naming the place that met the case.
    Logger::instance().log(LogLevel::FatalError, 2048, "Case not handled in %s", where);
}

// A variant drawn in place of the effect keeps the material's sets and meshes, so it must take the
// same set layouts and vertex layout.
bool bindsAsTheEffectDoes(const ts::Effect& effect, const ts::Effect& variant)
{
    // The set count, each set's layout id and the vertex format list must all match.
    if (effect.getDescriptorSetCount() != variant.getDescriptorSetCount())
        return false;
    for (uint64_t set = 0; set < effect.getDescriptorSetCount(); ++set)
        if (effect.getDescriptorSetLayoutId(set) != variant.getDescriptorSetLayoutId(set))
            return false;
    const uint32_t *formats = nullptr, *variantFormats = nullptr;
    uint64_t count = 0, variantCount = 0;
    effect.getVertexLayout(&formats, &count);
    variant.getVertexLayout(&variantFormats, &variantCount);
    // The vectors compare length and each format, so two empty layouts compare equal.
    return std::vector<uint32_t>(formats, formats + count) ==
           std::vector<uint32_t>(variantFormats, variantFormats + variantCount);
}

} // namespace

ts::ResourceRef<ts::Effect> findSeparateAmbientVariant(ts::ResourceRegistry& registry, ts::Effect& effect)
{
    // The variant is found by name: the effect's name with "SeparateAmbient" appended.
    const std::string name = registry.getEffectName(&effect) + "SeparateAmbient";
    ts::ResourceRef<ts::Effect> variant = registry.findEffect(name);
    // A variant that exists but binds differently is logged and dropped, so the caller draws the
    // effect itself.
    if (variant && !bindsAsTheEffectDoes(effect, *variant))
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpaqueRoutine: the effect \"%s\" does not bind as \"%s\" does; the surfaces "
                               "are drawn without their ambient occlusion",
                               name.c_str(), registry.getEffectName(&effect).c_str());
        variant.reset();
    }
    return variant;
}

OpaqueRoutine::OpaqueRoutine(uint32_t colorFormat, bool auxiliaryOutput, bool secondaryColor)
    : colorFormat(colorFormat), auxiliaryOutput(auxiliaryOutput), secondaryColor(secondaryColor)
{
}

void OpaqueRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    stage = context.stage;
    viewIndex = context.viewIndex;
    processor.setViewIndex(viewIndex);
    bindingSets.setRegistry(renderer->getRegistry());

    const uint32_t attachments = getAttachmentCount();
    gfx::GraphicsPassDesc desc{};
    desc.attachmentCount = attachments;
    desc.formats[0] = gfx::PixelFormat::Depth;
    desc.formats[1] = colorFormat;
    if (secondaryColor)
        desc.formats[2] = colorFormat;
    if (auxiliaryOutput)
        desc.formats[auxiliarySlot()] = kAuxiliaryFormat;
    desc.width = context.width;
    desc.height = context.height;
    // Lit inputs start at the first slot past the pass's own attachments: with 2 attachments and
    // the cluster flag, clusters take slot 2 and maps start at 3.
    slots = makeLitInputSlots(context, attachments);
    const std::vector<gfx::InputSlotDesc> inputs = litInputSlotDescs(slots);
    pass = gfx::createGraphicsPass(stage, desc, static_cast<uint32_t>(inputs.size()), inputs.data(), 0, nullptr);
    pipelineCache.pass = pass;
    processor.setPass(pass);

    BlendState blends[gfx::MaxAttachmentOutputs]{};
    // Every attachment but depth gets a blend entry writing all channels: attachments - 1 entries,
    // indexed from 0.
    for (uint32_t i = 0; i + 1 < attachments; ++i)
        blends[i].colorWriteMask = gfx::ColorWrite::All;
    state = RoutinePassState::fullscreenDefaults(context.width, context.height, attachments - 1, blends);
    // The lit and technique-only states are the same here.
    bindingSets.setStates(state, state);
}

void OpaqueRoutine::createPipelines(SharedDataMap& sharedData)
{
    // No extra uniforms or images for the opaque pass.
    bindingSets.describe(sharedData, pass, slots);
}

void OpaqueRoutine::release()
{
    bindingSets.release();
    pipelineCache.release();
    // Clearing the cache drops the held effects and variants, so they are looked up again after a
    // rebuild.
    separateAmbientVariants.clear();
}

bool OpaqueRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    // The targets only this routine may have come first: a pass made without one refuses it quietly.
    switch (connection.semantic)
    {
    case ConnectionSemantic::SecondaryColor:
        if (!secondaryColor)
            return false;
        gfx::setInputAttachment(pass, 2, attachment);
        return true;
    case ConnectionSemantic::Auxiliary:
        if (!auxiliaryOutput)
            return false;
        gfx::setInputAttachment(pass, auxiliarySlot(), attachment);
        return true;
    default:
        break;
    }
    // All other inputs go through the lit slot mapping.
    const LitInputSlot input = findLitInputSlot(slots, connection);
    if (!input.slot)
    {
        // Only a refusal not flagged as quiet is logged as unhandled.
        if (!input.refusedQuietly)
            logUnhandled("OpaqueRoutine");
        return false;
    }
    gfx::setInputAttachment(pass, *input.slot, attachment);
    return true;
}

gfx::Attachment* OpaqueRoutine::getOutputConnection(const RoutineConnection& connection)
{
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        return gfx::getOutputAttachment(pass, 0);
    case ConnectionSemantic::Color:
        return gfx::getOutputAttachment(pass, 1);
    case ConnectionSemantic::SecondaryColor:
        // A target the pass was made without gives null rather than an attachment.
        return secondaryColor ? gfx::getOutputAttachment(pass, 2) : nullptr;
    case ConnectionSemantic::Auxiliary:
        return auxiliaryOutput ? gfx::getOutputAttachment(pass, auxiliarySlot()) : nullptr;
    default:
        logUnhandled("OpaqueRoutine::getOutputConnection");
        return nullptr;
    }
}

void OpaqueRoutine::update(const ViewList&)
{
    // The object sets are refreshed each update, so new batches' effects have their set 1 before
    // execute.
    processor.updateObjectDescriptorSets(renderer->getRegistry());
}

void OpaqueRoutine::execute()
{
    // The three sets are passed in light, full, technique order.
    DrawContext context{bindingSets.sets(), 3, &pipelineCache, pass, 0};
    // Variants are drawn only when both the second colour and the auxiliary output exist.
    if (secondaryColor && auxiliaryOutput)
        context.drawnEffect = [this](ts::Effect* effect) { return separateAmbientVariant(effect); };
    processor.execute(context);
}

ts::Effect* OpaqueRoutine::separateAmbientVariant(ts::Effect* effect)
{
    auto found = separateAmbientVariants.find(effect);
    if (found == separateAmbientVariants.end())
    {
        // Only this routine's stage reads the map; the registry is read while stages record in
        // parallel, and the counts of the effect and its variant change under the lock of what is
        // made on first use.
        const std::lock_guard<std::mutex> guard(firstUseCreationLock());
        // The entry also holds a reference to the effect, alongside the variant or an empty one.
        SeparateAmbientEntry entry{ts::ResourceRef<ts::Effect>(effect),
                                   findSeparateAmbientVariant(*renderer->getRegistry(), *effect)};
        found = separateAmbientVariants.emplace(effect, std::move(entry)).first;
    }
    // An empty variant is cached too, so the lookup is not repeated and the effect is drawn as it
    // is.
    return found->second.variant ? found->second.variant.get() : effect;
}

void OpaqueRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    // Forwards to the processor with the registry, which drops its batches and sets for those
    // render sets.
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void OpaqueRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    // Forwards to the processor with the registry.
    processor.addRenderSets(count, sets, renderer->getRegistry());
}

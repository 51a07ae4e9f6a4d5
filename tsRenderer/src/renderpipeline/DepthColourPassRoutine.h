#pragma once

// What the debug-draw and user-interface routines share: one graphics pass with depth at attachment 0
// and colour at attachment 1, drawn from the render sets a processor of the routine's kind keeps, with
// the common technique block at set 0. A routine of this kind says what it refuses in its own
// source's words, so the refusal lines stay the ones it has always written.

#include "Renderer.h"
#include "app/Logger.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/DepthColourSlots.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/RoutineBindingSet.h"

#include <cstdint>

template <class Processor> class DepthColourPassRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    void release() override
    {
        bindingSet.release();
        pipelineCache.release();
        pass = nullptr;
    }

    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override
    {
        const std::optional<uint32_t> slot = depthColourSlot(connection.semantic);
        if (!slot)
        {
            logUnhandled(inputRefusalLine);
            return false;
        }
        gfx::setInputAttachment(pass, *slot, attachment);
        return true;
    }

    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        const std::optional<uint32_t> slot = depthColourSlot(connection.semantic);
        if (!slot)
        {
            logUnhandled(outputRefusalLine);
            return nullptr;
        }
        return gfx::getOutputAttachment(pass, *slot);
    }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override
    {
        processor.removeRenderSets(count, sets, renderer->getRegistry());
    }

    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override
    {
        processor.addRenderSets(count, sets, renderer->getRegistry());
    }

    const RoutineBindingSet& getBindingSet() const { return bindingSet; }

  protected:
    // sourceName and the two lines make the refusal texts "Case not handled in <sourceName>:<line>";
    // processorArguments make the processor.
    template <class... ProcessorArguments>
    DepthColourPassRoutine(uint32_t colourFormat, const char* sourceName, int inputRefusalLine, int outputRefusalLine,
                           ProcessorArguments... processorArguments)
        : colourFormat(colourFormat), processor(processorArguments...), sourceName(sourceName),
          inputRefusalLine(inputRefusalLine), outputRefusalLine(outputRefusalLine)
    {
    }

    // Makes the pass and finds the technique block; the routine then sets its own pass state.
    void initPass(const RoutineInitContext& context)
    {
        renderer = context.renderer;
        stage = context.stage;
        processor.setViewIndex(context.viewIndex);
        bindingSet.registry = renderer->getRegistry();
        const gfx::GraphicsPassDesc desc{2, {gfx::PixelFormat::Depth, colourFormat}, context.width, context.height};
        pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
        pipelineCache.pass = pass;
        auto it = context.sharedData->find(sinkSharedCommonTechniqueData());
        if (it != context.sharedData->end())
            technique = *static_cast<SharedTechniqueData*>(it->second)->buffer;
    }

    RoutineUniformBinding techniqueBinding() const
    {
        return RoutineUniformBinding{0, technique.buffer, technique.size, 0, gfx::DescriptorType::UniformBufferDynamic};
    }

    Renderer* renderer = nullptr;
    SharedBufferRef technique;
    RoutineBindingSet bindingSet;
    GraphicsPipelineCache pipelineCache;
    gfx::GraphicsPass* pass = nullptr;
    gfx::Stage* stage = nullptr;
    uint32_t colourFormat;
    Processor processor;

  private:
    void logUnhandled(int line) const
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Case not handled in %s:%d", sourceName, line);
    }

    const char* sourceName;
    int inputRefusalLine;
    int outputRefusalLine;
};

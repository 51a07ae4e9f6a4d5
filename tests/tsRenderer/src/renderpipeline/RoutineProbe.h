/*
 * Records every call a render pipeline makes on a routine, so tests on the recording back end can
 * check their order and arguments. Each ProbeRoutine appends lines of the form "name call" to a
 * journal vector that the test owns and shares between probes, so one journal shows the calls of
 * all routines in order. Public fields let a test choose whether inputs are accepted and which
 * attachment is returned as output. ScriptedPipeline makes the base pipeline's protected building
 * operations public, and its build step runs a function the test supplies.
 */
#pragma once

// A routine that writes down what its pipeline calls, with the outputs and inputs a test gives
// it, and a pipeline whose build a test writes. For the framework tests on the recording back end.

#include "renderpipeline/RenderPipelineBase.h"
#include "renderpipeline/RenderSetConsumer.h"

#include <functional>
#include <string>
#include <vector>

namespace pipelinetest
{

class ProbeRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    // Only the pointers are kept, so the name string and the journal must outlive the probe.
    ProbeRoutine(const char* name, std::vector<std::string>* journal) : name(name), journal(journal) {}

    void init(const RoutineInitContext& given) override
    {
        context = given;
        note("init");
    }
    void createPipelines(SharedDataMap&) override { note("createPipelines"); }
    void release() override { note("release"); }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override
    {
        // The semantic is logged as its integer value: a probe named "a" given semantic 2 writes
        // "a setInput 2".
        note("setInput " + std::to_string(static_cast<int>(connection.semantic)));
        // A refused input is logged as unhandled and not added to inputs.
        if (!acceptsInputs)
        {
            logUnhandledConnection(connection);
            return false;
        }
        inputs.push_back(attachment);
        return true;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        note("getOutput " + std::to_string(static_cast<int>(connection.semantic)));
        // When no output is set, the unhandled connection is logged and null is still returned.
        if (!output)
            logUnhandledConnection(connection);
        return output;
    }
    void update(const ViewList& views) override
    {
        // Keeps the view pointers, not copies of them, so a test can check what the last update
        // received.
        updatedViews.assign(views.views, views.views + views.count);
        note("update");
    }
    void execute() override { note("execute"); }
    const char* getName() const override { return name; }
    void onRenderSetsRemoved(uint64_t count, RenderSet* const*) override
    {
        note("removed " + std::to_string(count));
    }
    void onRenderSetsAdded(uint64_t count, RenderSet* const*) override
    {
        note("added " + std::to_string(count));
    }

    gfx::Attachment* output = nullptr;
    bool acceptsInputs = true;
    std::vector<gfx::Attachment*> inputs;
    std::vector<const FrameConstants*> updatedViews;
    RoutineInitContext context;

  private:
    void note(const std::string& call) { journal->push_back(std::string(name) + " " + call); }

    const char* name;
    std::vector<std::string>* journal;
};

// A pipeline whose build runs the test's function with the pipeline's protected operations.
class ScriptedPipeline : public RenderPipelineBase
{
  public:
    using RenderPipelineBase::addRoutine;
    using RenderPipelineBase::addStage;
    using RenderPipelineBase::connect;
    using RenderPipelineBase::getGraph;
    using RenderPipelineBase::registerRenderSetConsumer;
    using RenderPipelineBase::RenderPipelineBase;
    using RenderPipelineBase::setInput;

    void build() override
    {
        // With no script set, building adds nothing.
        if (script)
            script(*this);
    }

    std::function<void(ScriptedPipeline&)> script;
};

} // namespace pipelinetest

#pragma once

// Shared pieces of the engine-core tests: a registry on the recording back end, meshes and
// materials made through it, and a render pipeline that records what the renderer tells it.

#include "Effect.h"
#include "Material.h"
#include "Mesh.h"
#include "RenderPipeline.h"
#include "RenderSet.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "scene/FrameConstants.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace enginetest
{

class EngineTest : public ::testing::Test
{
  protected:
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};

    ts::ResourceRef<ts::Mesh> makeMesh(float radius = 1.0f, uint32_t topology = 3)
    {
        ts::ResourceRef<ts::Mesh> mesh = registry.createMesh();
        const float sphere[4] = {0.0f, 0.0f, 0.0f, radius};
        mesh->setBoundingSphere(sphere);
        mesh->setTopology(topology);
        return mesh;
    }

    ts::ResourceRef<ts::Material> makeMaterial(uint64_t renderSetId, ts::Effect* effect = nullptr)
    {
        ts::ResourceRef<ts::Material> material = registry.createMaterial();
        material->renderSetId = renderSetId;
        if (effect)
            material->setEffect(effect);
        return material;
    }
};

// One view looking down -Z whose frustum is the cube from -1 to 1 on every axis.
inline FrameConstants identityView()
{
    return FrameConstants{};
}

inline Mat4 translation(float x, float y, float z)
{
    Mat4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// What one dispatch told a pipeline, by render-set id.
struct RecordedChange
{
    uint64_t id;
    std::vector<RenderSet*> sets;
    bool operator==(const RecordedChange& other) const = default;
};

struct RecordedDispatch
{
    std::vector<RecordedChange> added;
    std::vector<RecordedChange> removed;
};

// A pipeline that only writes down its calls (and the graph it was built into).
class RecordingPipeline : public RenderPipeline
{
  public:
    void init(const RendererContext& context) override
    {
        graphs.push_back(context.graph);
        note("init");
    }
    void createPipelines() override { note("createPipelines"); }
    void release() override { note("release"); }
    void dispatchRenderSetChanges(const RenderSetChanges& changes) override
    {
        RecordedDispatch dispatch;
        auto copy = [](const RenderSetChange* list, uint64_t count, std::vector<RecordedChange>& out)
        {
            for (uint64_t i = 0; i < count; ++i)
                out.push_back(
                    RecordedChange{list[i].renderSetId,
                                   std::vector<RenderSet*>(list[i].sets, list[i].sets + list[i].count)});
            std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.id < b.id; });
        };
        copy(changes.added, changes.addedCount, dispatch.added);
        copy(changes.removed, changes.removedCount, dispatch.removed);
        dispatches.push_back(dispatch);
        note("dispatch");
    }
    void updateFrame(const FrameConstants*, uint64_t viewCount) override
    {
        updateViewCounts.push_back(viewCount);
        note("updateFrame");
    }

    std::vector<std::string> calls;
    std::vector<gfx::RenderGraph*> graphs;
    std::vector<RecordedDispatch> dispatches;
    std::vector<uint64_t> updateViewCounts;
    // Called after each call is written down, with its name.
    std::function<void(const std::string&)> onCall;

  private:
    void note(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }
};

} // namespace enginetest

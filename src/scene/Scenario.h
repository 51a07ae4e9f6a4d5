#pragma once

#include "scene/CameraNode.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/SceneNode.h"
#include "scene/TimelinePlayer.h"

#include <cstdint>
#include <memory>
#include <vector>

class Renderer;
class RenderObject;
namespace ts
{
class AssetLoader;
}

// The loaded scene at run time. The node lists refer to the nodes without owning them.
class Scenario
{
  public:
    explicit Scenario(Renderer* renderer);
    virtual ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Advances the timeline, updates the transforms and hands the camera's constants to the renderer.
    virtual void update(float time, float deltaTime);
    // Gives the meshes to the renderer as one scene render object and attaches the lights.
    virtual bool init();

    void addNode(SceneNode* node, SceneNode* parentNode);
    void removeNode(SceneNode* node);

    bool initialised = false;
    TimelinePlayer* timeline = nullptr;
    Renderer* renderer;
    ts::AssetLoader* assetLoader = nullptr;
    std::vector<RenderObject*> renderObjects;
    SceneNode root{NodeType::Group};
    std::vector<MeshNode*> meshes;
    std::vector<CameraNode*> cameras;
    std::vector<LightNode*> lights;
    // The nodes the scene loader made; nodes added from elsewhere (the free camera) stay their owner's.
    std::vector<std::unique_ptr<SceneNode>> ownedNodes;
};

// The timeline loop counter seen by the last update; all bits set at process start.
extern uint64_t lastEnableLoopCounter;

#pragma once

#include "loader/AssetPackage.h"
#include "scene/TimelinePlayer.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Renderer;
class Scenario;
class SceneNode;
class CameraNode;

// Turns one scene package into a running scene: the asset loader reads and checks the package and
// makes its resources, then the scene sections become nodes, the current camera and the timeline.
// Lives for one load.
class SceneLoader
{
  public:
    SceneLoader(std::istream& stream, std::string path);
    ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // With a null scenario a new one is made on the renderer. Null when the package cannot be
    // loaded; a scenario made here is then deleted, a given one keeps what it had.
    Scenario* load(Scenario* scenario, Renderer* renderer);

  private:
    void readCameras();
    void readLights();
    void readSceneNodes();
    void readChildren(size_t node);
    void readTimeline();
    void readAnimations();

    SceneNode* makeNode(size_t index, std::vector<CameraNode*>& createdCameras,
                        std::vector<size_t>& cameraRecordOfCamera);

    ts::PackageHeader header;
    std::string path;
    std::istream& stream;
    Scenario* scenario = nullptr;
    const ts::PackageScene* scene = nullptr;
    std::vector<std::string> strings;
    std::vector<uint32_t> meshIds;
    std::vector<uint32_t> materialIds;
    std::vector<SceneNode*> nodes;
    std::vector<const ts::PackageSceneNode*> nodeRecords;
    std::vector<ts::CameraBlockHeader> cameraRecords;
    std::vector<ts::LightBlockHeader> lightRecords;
    std::vector<TimelinePlayer::EventList> eventsPerFrame;
    std::vector<std::unique_ptr<AnimationClip>> clips;
    std::vector<TimelinePlayer::ClipChangeList> clipChangesPerFrame;
    uint32_t frameCount = 0;
};

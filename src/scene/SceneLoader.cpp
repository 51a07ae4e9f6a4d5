/*
 * Reads a scene package through AssetLoader and builds it into a Scenario. load picks the target
 * scenario and loads the package. It reads the camera and light records before the nodes, because
 * makeNode matches those records to nodes by index. The timeline and animation clips are read
 * last, since their records also refer to nodes by index. It finishes by installing a new
 * TimelinePlayer and handing the AssetLoader to the scenario.
 */
#include "scene/SceneLoader.h"

#include "Renderer.h"
#include "app/ConfigVariableStore.h"
#include "app/Logger.h"
#include "loader/AssetLoader.h"
#include "scene/CameraNode.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/Scenario.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{

void logStep(const char* text)
{
    Logger::instance().log(LogLevel::Debug, 2048, "%s", text);
}

bool hasBytes(const ts::PackageHeader& header, ts::PackageSection section)
{
    return header.section(section).size != 0;
}

LightKind lightKindOf(uint32_t packageType)
{
    // Package type 0 maps to kind 1, type 1 to kind 0, and any other type to kind 2.
    if (packageType == 0)
        return 1; // directional
    if (packageType == 1)
        return 0;
    return 2;
}

Vec3 vec3(const float* v)
{
    return {v[0], v[1], v[2]};
}
Quaternion quat(const float* v)
{
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

SceneLoader::SceneLoader(std::istream& packageStream, std::string packagePath)
    : path(std::move(packagePath)), stream(packageStream)
{
}

SceneLoader::~SceneLoader() = default;

Scenario* SceneLoader::load(Scenario* target, Renderer* renderer)
{
    logStep("SceneLoader::load begin");
    // A scenario made here is held by made until the end, so an early return frees it; a target
    // passed in is filled in place.
    std::unique_ptr<Scenario> made;
    if (!target)
    {
        made = std::make_unique<Scenario>(renderer);
        target = made.get();
    }
    scenario = target;

    auto assetLoader =
        std::make_unique<ts::AssetLoader>(&stream, path, renderer ? renderer->getRegistry() : nullptr);
    // Loading must report exactly 1; otherwise nothing is returned, even when a target was given.
    if (assetLoader->loadAll() != 1)
        return nullptr;
    header = assetLoader->header;
    logStep("SceneLoader::load after ts::AssetLoader(path).loadAll()");

    scene = &assetLoader->getScene();
    strings = assetLoader->strings;
    meshIds = assetLoader->getMeshIds();
    materialIds = assetLoader->getMaterialIds();

    if (hasBytes(header, ts::PackageSection::SceneNodes))
    {
        if (hasBytes(header, ts::PackageSection::Cameras))
        {
            readCameras();
            logStep("SceneLoader::load after readCamers");
        }
        if (hasBytes(header, ts::PackageSection::Lights))
        {
            readLights();
            logStep("SceneLoader::load after readLights");
        }
        readSceneNodes();
        logStep("SceneLoader::load after sceneNodes");
        // The camera and light records are only needed while the nodes are built and the camera
        // targets are resolved.
        cameraRecords.clear();
        lightRecords.clear();
    }
    if (hasBytes(header, ts::PackageSection::Timeline))
    {
        logStep("SceneLoader::load before timeline");
        readTimeline();
        logStep("SceneLoader::load after timeline");
    }
    if (hasBytes(header, ts::PackageSection::NodeAnimations))
        readAnimations();

    // The timeline is replaced even when the package has no timeline or animations, using whatever
    // lists were read; any earlier timeline and asset loader are deleted.
    delete scenario->timeline;
    scenario->timeline = new TimelinePlayer(eventsPerFrame, clips, clipChangesPerFrame,
                                            static_cast<int32_t>(frameCount), 1000);
    // The scenario keeps the package's resources alive for the scene's lifetime.
    delete scenario->assetLoader;
    scenario->assetLoader = assetLoader.release();
    // From here the caller owns a scenario made by this call.
    made.release();
    logStep("SceneLoader::load return");
    return scenario;
}

void SceneLoader::readCameras()
{
    cameraRecords = scene->cameras;
}

void SceneLoader::readLights()
{
    lightRecords = scene->lights;
}

void SceneLoader::readSceneNodes()
{
    // Every record becomes exactly one node owned by the scenario, so nodes[i] matches
    // scene->nodes[i] for the index lookups that follow.
    nodes.clear();
    nodeRecords.clear();
    std::vector<CameraNode*> createdCameras;
    std::vector<size_t> cameraRecordOfCamera;
    for (size_t index = 0; index < scene->nodes.size(); ++index)
    {
        const ts::PackageSceneNode& record = scene->nodes[index];
        nodeRecords.push_back(&record);
        SceneNode* node = makeNode(index, createdCameras, cameraRecordOfCamera);
        nodes.push_back(node);
        scenario->ownedNodes.emplace_back(node);
        node->name = strings[record.header.nameIndex];
        node->setPosition(vec3(record.header.position));
        node->setScale(vec3(record.header.scale));
        node->setRotation(quat(record.header.rotation));
    }

    // Records from topLevelStart - 1 to the end are top-level. With topLevelStart = 3 and 5 nodes,
    // indices 2, 3 and 4 each have their subtree built and are then attached to the root.
    for (size_t top = scene->topLevelStart - 1; top < nodes.size(); ++top)
    {
        readChildren(top);
        scenario->addNode(nodes[top], &scenario->root);
    }

    // Each record's target goes to the camera made from that record.
    for (size_t k = 0; k < createdCameras.size(); ++k)
    {
        const ts::CameraBlockHeader& record = cameraRecords[cameraRecordOfCamera[k]];
        // Targets are resolved only now, because a target index may refer to a node created after
        // the camera.
        if (record.targetNodeIndex != ts::kNoIndex)
            createdCameras[k]->setTarget(nodes[record.targetNodeIndex]);
    }

    // A record flagged as current wins; otherwise the last camera created becomes current, and a
    // camera that is already current is kept.
    if (!currentCamera && !createdCameras.empty())
        currentCamera = createdCameras.back();
}

SceneNode* SceneLoader::makeNode(size_t index, std::vector<CameraNode*>& createdCameras,
                                 std::vector<size_t>& cameraRecordOfCamera)
{
    const ts::PackageSceneNode& record = scene->nodes[index];
    // Picks the kind by precedence: a record with materials is a mesh, then a matching camera
    // record, then a matching light record, and otherwise a plain group node.
    if (!record.materials.empty())
    {
        std::vector<uint32_t> ids;
        ids.reserve(record.materials.size());
        // Package material and mesh indices are turned into registry ids through the asset
        // loader's tables.
        for (uint32_t material : record.materials)
            ids.push_back(materialIds[material]);
        return new MeshNode(meshIds[record.meshIndex], ids.data(), ids.size());
    }
    for (size_t c = 0; c < cameraRecords.size(); ++c)
    {
        const ts::CameraBlockHeader& camera = cameraRecords[c];
        if (camera.nodeIndex != index)
            continue;
        float aspect = camera.aspect;
        // A configured Resolution, when present, overrides the record's aspect for the camera.
        if (auto* resolution = ConfigVariableStore::instance().getInt2("Resolution"))
            aspect = static_cast<float>(resolution->value.x) / static_cast<float>(resolution->value.y);
        // Turns the horizontal field of view into a vertical one using the record's own aspect: a
        // horizontal quarter turn at aspect 2 gives 2 * atan(0.5), about 0.927 radians.
        const float fieldOfView = 2.0f * std::atan(std::tan(camera.horizontalFov * 0.5f) / camera.aspect);
        auto* node = new CameraNode(fieldOfView, camera.nearPlane, camera.farPlane, aspect);
        createdCameras.push_back(node);
        cameraRecordOfCamera.push_back(c);
        // When several records are flagged as current, the last one made wins.
        if (camera.isCurrent == 1)
            currentCamera = node;
        return node;
    }
    for (const ts::LightBlockHeader& light : lightRecords)
    {
        if (light.nodeIndex != index)
            continue;
        auto* node = new LightNode(lightKindOf(light.type));
        node->setColor(vec3(light.colour));
        node->intensity = light.intensity;
        node->localDirection = vec3(light.direction);
        node->parameters[0] = light.parameters[0];
        node->parameters[1] = light.parameters[1];
        return node;
    }
    return new SceneNode(NodeType::Group);
}

void SceneLoader::readChildren(size_t node)
{
    // Works depth-first: each child is attached to its parent, and then its own children follow.
    for (uint32_t child : nodeRecords[node]->children)
    {
        // addNode also puts the child into the scenario's mesh, camera or light list.
        scenario->addNode(nodes[child], nodes[node]);
        readChildren(child);
    }
}

void SceneLoader::readTimeline()
{
    // One event list is appended per timeline block, so the list index is the frame number passed
    // to each event.
    eventsPerFrame.reserve(1000);
    for (const ts::PackageTimelineFrame& block : scene->timeline)
    {
        const uint64_t frame = eventsPerFrame.size();
        TimelinePlayer::EventList& events = eventsPerFrame.emplace_back();
        events.reserve(block.events.size());
        for (const ts::TimelineEventRecord& r : block.events)
        {
            SceneNode* target = nodes[r.nodeIndex];
            switch (r.eventType)
            {
            case ts::TimelineEventRecord::Translation:
                events.push_back(std::make_unique<TranslationEvent>(frame, target, vec3(r.from), vec3(r.to),
                                                                    r.startTime, r.endTime));
                break;
            case ts::TimelineEventRecord::Scale:
                events.push_back(std::make_unique<ScaleEvent>(frame, target, vec3(r.from), vec3(r.to),
                                                              r.startTime, r.endTime));
                break;
            case ts::TimelineEventRecord::Rotation:
                // Rotation endpoints are normalized, and the other kinds use their values as read;
                // field-of-view and camera-switch events take only the first component.
                events.push_back(std::make_unique<RotationEvent>(frame, target, math::normalize(quat(r.from)),
                                                                 math::normalize(quat(r.to)), r.startTime,
                                                                 r.endTime));
                break;
            case ts::TimelineEventRecord::FieldOfView:
                events.push_back(std::make_unique<FieldOfViewEvent>(frame, target, r.from[0], r.to[0],
                                                                    r.startTime, r.endTime));
                break;
            case ts::TimelineEventRecord::CameraSwitch:
                events.push_back(std::make_unique<CameraSwitchEvent>(frame, target, r.from[0], r.to[0],
                                                                     r.startTime, r.endTime));
                break;
            case ts::TimelineEventRecord::NodeEnable:
            {
                uint8_t firstByte = 0;
                // The enable flag is bit 0 of the first byte of from[0] as it is stored in memory.
                std::memcpy(&firstByte, &r.from[0], 1);
                events.push_back(std::make_unique<NodeEnableEvent>(frame, target, (firstByte & 1) != 0));
                break;
            }
            default:
                break; // unknown kinds are skipped
            }
        }
    }
    // Drops the spare capacity left by the up-front reservation.
    eventsPerFrame.shrink_to_fit();
}

void SceneLoader::readAnimations()
{
    frameCount = static_cast<uint32_t>(scene->animationHeader.frameCount);
    clips.reserve(scene->clips.size());
    for (const ts::PackageAnimationClip& record : scene->clips)
    {
        auto clip = std::make_unique<AnimationClip>();
        // Clip targets refer to nodes by index, so the nodes must already exist.
        clip->node = nodes[static_cast<size_t>(record.header.nodeIndex)];
        for (const ts::VectorKeyRecord& key : record.positionKeys)
            clip->positionKeys.push_back({key.time, vec3(key.value)});
        for (const ts::RotationKeyRecord& key : record.rotationKeys)
            clip->rotationKeys.push_back({key.time, quat(key.value)});
        for (const ts::VectorKeyRecord& key : record.scaleKeys)
            clip->scaleKeys.push_back({key.time, vec3(key.value)});
        clips.push_back(std::move(clip));
    }
    clipChangesPerFrame.reserve(frameCount);
    for (const ts::PackageAnimationFrame& frame : scene->animationFrames)
    {
        // Frames without changes still get an entry, a null pointer, so clipChangesPerFrame stays
        // indexed by frame.
        if (frame.changes.empty())
        {
            clipChangesPerFrame.emplace_back();
            continue;
        }
        auto changes = std::make_unique<std::vector<ClipChange>>();
        for (const ts::ClipChangeRecord& change : frame.changes)
            changes->push_back({change.kind, static_cast<int32_t>(change.clipIndex)});
        clipChangesPerFrame.push_back(std::move(changes));
    }
}

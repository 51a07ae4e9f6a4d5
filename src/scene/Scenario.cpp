/*
 * Holds the scene graph and per-type node lists and turns them into renderer work. addNode and
 * removeNode keep the mesh, camera and light lists in step with the hierarchy. init is called
 * once, after the nodes are in place: it gives every mesh a proxy in one scene render object, with
 * its own materials plus depth-only pass materials, and it attaches the lights. update then runs
 * each frame, advancing the timeline, refreshing transforms and handing the current camera's
 * constants to the renderer.
 */
#include "scene/Scenario.h"

#include "LightManager.h"
#include "Material.h"
#include "Mesh.h"
#include "RenderObject.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "SceneRenderObject.h"
#include "app/Logger.h"
#include "loader/AssetLoader.h"
#include "scene/ClipSpaceCorrection.h"
#include "scene/FrameConstants.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Starting with all bits set makes the first update with a timeline re-enable the nodes, unless
// the loop counter already has that value.
uint64_t lastEnableLoopCounter = ~uint64_t(0);

namespace
{

constexpr uint32_t kFoliageImageSemantic = 7;

// Removes the first match by moving the last element into its slot, so list order is not kept; a
// node that is not in the list is ignored.
template <typename T> void removeFirst(std::vector<T*>& list, SceneNode* node)
{
    auto it = std::find(list.begin(), list.end(), static_cast<T*>(node));
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

// Whether the effect has the set-2, binding-0 texture the foliage pass materials write; effects
// come from the package, so a layout without it (or with another kind of binding there) is possible.
bool takesFoliageTexture(const ts::Effect* effect)
{
    // Set 2 must exist, so the set count has to be greater than 2.
    if (!effect || effect->getDescriptorSetCount() <= 2)
        return false;
    const gfx::DescriptorBinding* records = nullptr;
    uint64_t count = 0;
    effect->getBindings(2, &records, &count);
    // Only the first record with binding 0 decides, and it must use image views and hold exactly
    // one element.
    for (uint64_t i = 0; i < count; ++i)
        if (records[i].binding == 0)
            return gfx::DescriptorType::usesImageViews(records[i].type) && records[i].count == 1;
    return false;
}

// A shadow-caster or depth pre-pass material that samples the foliage's alpha texture.
ts::ResourceRef<ts::Material> makeFoliagePassMaterial(ts::ResourceRegistry& registry, ts::Effect* effect,
                                                      uint64_t renderSetId, gfx::ImageView* view,
                                                      gfx::Sampler* sampler)
{
    ts::ResourceRef<ts::Material> material = registry.createMaterial();
    material->setEffect(effect);
    material->renderSetId = renderSetId;
    // write points at the view and sampler parameters, so it is only valid during this call.
    gfx::DescriptorWrite write{};
    write.samplers = &sampler;
    write.imageViews = &view;
    write.count = 1;
    write.binding = 0;
    write.firstElement = 0;
    // Set 2, binding 0 gets the foliage view and sampler, the slot that takesFoliageTexture
    // checked.
    material->updateDescriptorSet(2, &write, 1);
    return material;
}

} // namespace

Scenario::Scenario(Renderer* sceneRenderer) : renderer(sceneRenderer) {}

Scenario::~Scenario()
{
    for (RenderObject* object : renderObjects)
        renderer->destroyRenderObject(object);
    delete assetLoader;
    delete timeline;
    // ownedNodes is destroyed after this body runs, so currentCamera is cleared when it points at
    // one of those nodes.
    for (const auto& node : ownedNodes)
        if (currentCamera == node.get())
            currentCamera = nullptr;
}

void Scenario::addNode(SceneNode* node, SceneNode* parentNode)
{
    (parentNode ? parentNode : &root)->addChild(node);
    switch (node->getType())
    {
    case NodeType::Mesh:
        meshes.push_back(static_cast<MeshNode*>(node));
        break;
    case NodeType::Camera:
        cameras.push_back(static_cast<CameraNode*>(node));
        break;
    case NodeType::Light:
        lights.push_back(static_cast<LightNode*>(node));
        break;
    case NodeType::Group:
        break;
    }
}

void Scenario::removeNode(SceneNode* node)
{
    if (node->parent)
        node->parent->removeChild(node);
    switch (node->getType())
    {
    case NodeType::Mesh:
        removeFirst(meshes, node);
        break;
    case NodeType::Camera:
        removeFirst(cameras, node);
        break;
    case NodeType::Light:
        removeFirst(lights, node);
        break;
    case NodeType::Group:
        break;
    }
}

bool Scenario::init()
{
    if (initialised)
        Logger::instance().log(LogLevel::FatalError, 2048, "Scenario::init() called more than once");
    if (!renderer)
    {
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "Renderer is not set for Scenario before initialization");
        return false;
    }

    // Two shared materials, one for the shadow-caster set and one for the depth pre-pass set,
    // serve every opaque mesh.
    ts::ResourceRegistry& registry = *renderer->getRegistry();
    ts::ResourceRef<ts::Effect> shadowCaster = registry.findEffect("shadowCaster");
    ts::ResourceRef<ts::Effect> zPrePass = registry.findEffect("zPrePass");
    const uint64_t shadowCasterSet = ts::ResourceRegistry::getRenderSetId("SHADOWCASTER");
    const uint64_t zPrePassSet = ts::ResourceRegistry::getRenderSetId("ZPREPASS");
    ts::ResourceRef<ts::Material> sharedShadowCaster = registry.createMaterial();
    sharedShadowCaster->setEffect(shadowCaster.get());
    sharedShadowCaster->renderSetId = shadowCasterSet;
    ts::ResourceRef<ts::Material> sharedZPrePass = registry.createMaterial();
    sharedZPrePass->setEffect(zPrePass.get());
    sharedZPrePass->renderSetId = zPrePassSet;

    ts::ResourceRef<ts::Effect> shadowCasterFoliage = registry.findEffect("shadowCasterFoliage");
    ts::ResourceRef<ts::Effect> zPrePassFoliage = registry.findEffect("zPrePassFoliage");
    const uint64_t opaqueSet = ts::ResourceRegistry::getRenderSetId("OPAQUE");
    const uint64_t foliageSet = ts::ResourceRegistry::getRenderSetId("FOLIAGE");

    SceneRenderObject* object = nullptr;
    if (!meshes.empty())
    {
        // One render object holds a proxy per mesh, and proxy i belongs to meshes[i]. An empty
        // scene gets no object, and then the loop below does not run.
        object = renderer->createSceneRenderObject(meshes.size(), false, false);
        renderObjects.push_back(object);
    }

    for (size_t i = 0; i < meshes.size(); ++i)
    {
        MeshNode* node = meshes[i];
        RenderProxy* proxy = &object->getProxies()[i];
        node->setRenderObject(proxy);
        // Overrides the visibility that setRenderObject forced on, so meshes loaded as disabled
        // start hidden.
        proxy->setVisible(node->enabled);

        std::vector<ts::ResourceRef<ts::Material>> materials;
        // Leaves room for the mesh's own materials plus the two pass materials.
        materials.reserve(node->materialIds.size() + 2);
        bool hasOpaque = false;
        ts::Material* foliage = nullptr;
        for (uint32_t id : node->materialIds)
        {
            // Null materials stay in the list so that positions match materialIds, but they play
            // no part in classifying the mesh.
            materials.push_back(registry.getMaterial(id));
            ts::Material* material = materials.back().get();
            if (!material)
                continue;
            if (material->renderSetId == opaqueSet)
                hasOpaque = true;
            // When several foliage materials exist, the last one is used.
            if (material->renderSetId == foliageSet)
                foliage = material;
        }

        // An opaque material takes priority over foliage; a mesh with neither gets no pass
        // materials.
        if (hasOpaque)
        {
            // Opaque meshes are drawn into the shadow maps and the depth pre-pass with these effects.
            for (const auto& [effect, name] :
                 {std::pair{shadowCaster.get(), "shadowCaster"}, std::pair{zPrePass.get(), "zPrePass"}})
            {
                // A missing effect fails init at the first opaque mesh; meshes without opaque
                // materials never need these effects.
                if (!effect)
                {
                    Logger::instance().log(LogLevel::Error, 2048,
                                           "Scenario::init: the package has no \"%s\" effect", name);
                    return false;
                }
            }
            materials.push_back(sharedShadowCaster);
            materials.push_back(sharedZPrePass);
        }
        else if (foliage)
        {
            gfx::ImageView** view = nullptr;
            gfx::Sampler** sampler = nullptr;
            // Each foliage mesh gets its own pair of pass materials, because they sample that
            // mesh's texture. If the texture or a suitable effect is missing, the mesh gets no
            // pass materials.
            foliage->findSemanticResources(kFoliageImageSemantic, 0, &view, &sampler);
            if (view && *view && sampler && *sampler && takesFoliageTexture(shadowCasterFoliage.get()) &&
                takesFoliageTexture(zPrePassFoliage.get()))
            {
                materials.push_back(makeFoliagePassMaterial(registry, shadowCasterFoliage.get(),
                                                            shadowCasterSet, *view, *sampler));
                materials.push_back(
                    makeFoliagePassMaterial(registry, zPrePassFoliage.get(), zPrePassSet, *view, *sampler));
            }
        }

        ts::ResourceRef<ts::Mesh> mesh = registry.getMesh(node->meshId);
        if (mesh)
        {
            const float* sphere = mesh->getBoundingSphere();
            const float epsilon = 1.1920929e-7f;
            // Only warns, when all four values are within epsilon of zero; the mesh is still set
            // on the proxy.
            if (std::fabs(sphere[0]) < epsilon && std::fabs(sphere[1]) < epsilon &&
                std::fabs(sphere[2]) < epsilon && std::fabs(sphere[3]) < epsilon)
                Logger::instance().log(LogLevel::Warning, 2048, "Bounding sphere is zero");
        }
        proxy->setMesh(mesh);
        proxy->setMaterials(materials);
    }

    LightManager* lightManager = renderer->getLightManager();
    bool shadowGiven = false;
    for (LightNode* light : lights)
    {
        // Only the first light of kind 1 casts a shadow: with kinds 0, 1, 1 the second light casts
        // one and the third does not.
        const bool castsShadow = light->kind == 1 && !shadowGiven;
        shadowGiven = shadowGiven || castsShadow;
        // No light exists yet, so this only stores the colour; attach creates the light if the
        // node is enabled, and applyAll pushes the colour then.
        light->setColor(light->colour);
        light->attach(lightManager, castsShadow);
    }

    // Brings the world matrices up to date before the first frame.
    root.updateTransform(Mat4{}, false);
    initialised = true;
    return true;
}

void Scenario::update(float time, float deltaTime)
{
    if (timeline)
    {
        // A changed loop counter, meaning a new pass through the timeline or the first update,
        // re-enables the root and every mesh.
        if (lastEnableLoopCounter != timeline->getLoopCounter())
        {
            root.setEnabled(true);
            for (MeshNode* mesh : meshes)
                mesh->setEnabled(true);
        }
        lastEnableLoopCounter = timeline->getLoopCounter();
        // A paused timeline keeps its position, but the transforms below are still refreshed.
        if (!timeline->isPaused())
            timeline->update(deltaTime);
    }
    renderer->activateRenderObjects();
    root.updateTransform(Mat4{}, false);

    // Without a camera there is nothing to render from.
    CameraNode* camera = currentCamera;
    if (!camera)
        return;
    FrameConstants constants;
    constants.view = camera->getView();
    constants.projection = camera->getProjection();
    const Mat4& world = camera->getWorldMatrix();
    // The camera position is the translation column of the column-major world matrix, elements 12
    // to 14.
    constants.cameraPosition = {world[12], world[13], world[14], 1.0f};
    // The back end's correction goes on the left of the camera projection, and the uncorrected
    // projection is kept beside it.
    constants.clipProjection = math::multiply(ts::clipSpaceCorrection(), constants.projection);
    constants.nearPlane = camera->getNear();
    constants.farPlane = camera->getFar();
    constants.time = time;
    constants.deltaTime = deltaTime;
    // Hands over exactly one view per frame.
    renderer->update(&constants, 1);
}

/*
 * Keeps the depth-of-field routine focused on one scene node. registerVariables adds the variable
 * naming the target, and init resolves the routine and that node once. update then measures the
 * camera-to-node distance each frame and writes the near and far blur ranges around it. Nothing
 * happens until init has found both the routine and the node.
 */
#include "scene/DofAutoFocus.h"

#include "app/ConfigVariableStore.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "scene/CameraNode.h"
#include "scene/Scenario.h"

#include <cmath>

DofAutoFocus::~DofAutoFocus() = default;

void DofAutoFocus::registerVariables()
{
    targetVariable = configVariables->add<std::string>("DOF.target", std::string("MainCamera_v2_Focus"));
}

void DofAutoFocus::init()
{
    auto* routine =
        renderPipeline
            ? dynamic_cast<DepthOfFieldRoutine*>(renderPipeline->findRoutine("DepthOfFieldRoutine"))
            : nullptr;
    SceneNode* node = nullptr;
    if (scenario && targetVariable)
        node = scenario->root.findChild(targetVariable->value);
    if (!routine || !node)
        return;
    focus = std::make_unique<DofFocusState>();
    focus->focusNode = node;
    focus->routine = routine;
}

void DofAutoFocus::update()
{
    if (!focus || !currentCamera)
        return;
    DofFocusState& s = *focus;
    // Resets every range to the DofFocusState defaults each frame, keeping only the node and the
    // routine.
    s = DofFocusState{s.focusNode, s.routine};

    const Vec3 camera = math::translationOf(currentCamera->getWorldMatrix());
    const Vec3 target = math::translationOf(s.focusNode->getWorldMatrix());
    const Vec3 offset{target.x - camera.x, target.y - camera.y, target.z - camera.z};
    const float d = std::sqrt(math::dot(offset, offset));

    // With d = 100 and the default values, far blur runs from 110 to 150 and near blur from 50 to
    // 90.
    s.routine->setFarRange(d + s.farInner, d + s.farOuter);
    s.routine->setNearRange(d - s.nearOuter, d - s.nearInner);
    s.routine->setMaxFarCoC(s.maxFarCoC);
    s.routine->setMaxNearCoC(s.maxNearCoC);
}

#pragma once

#include "app/ConfigVariable.h"
#include "scene/SceneBehaviour.h"

#include <memory>
#include <string>

class DepthOfFieldRoutine;
class SceneNode;

struct DofFocusState
{
    SceneNode* focusNode = nullptr;
    DepthOfFieldRoutine* routine = nullptr;
    // Distances in front of (near) and behind (far) the focus where the blur ranges end and begin.
    float nearInner = 10.0f;
    float nearOuter = 50.0f;
    float farInner = 10.0f;
    float farOuter = 50.0f;
    float maxNearCoC = 4.0f;
    float maxFarCoC = 2.0f;
};

// Keeps the node named by "DOF.target" in focus: every frame the depth-of-field ranges are set
// around its distance from the current camera.
class DofAutoFocus : public SceneBehaviour
{
  public:
    DofAutoFocus() = default;
    ~DofAutoFocus() override;

    void registerVariables() override;
    // Looks the routine and the node up once; without either the behaviour does nothing.
    void init() override;
    void update() override;

    bool hasFocus() const { return focus != nullptr; }

  private:
    std::unique_ptr<DofFocusState> focus;
    TypedConfigVariable<std::string>* targetVariable = nullptr;
};

#pragma once

#include "renderpipeline/RenderRoutine.h"

// Blurs by a circle of confusion from scene depth, with separate near and far ranges.
// The setters do not validate; new values reach the GPU at the next update.
class DepthOfFieldRoutine : public RenderRoutine
{
  public:
    const char* getName() const override { return "DepthOfFieldRoutine"; }
    // Stand-in until the routine is built: it holds its parameters and draws nothing.
    void init(const RoutineInitContext&) override {}
    void createPipelines(SharedDataMap&) override {}
    void release() override {}
    bool setInputConnection(const RoutineConnection&, gfx::Attachment*) override { return false; }
    gfx::Attachment* getOutputConnection(const RoutineConnection&) override { return nullptr; }
    void update(const ViewList&) override {}
    void execute() override {}

    void getNearRange(float& first, float& second) const
    {
        first = nearRange[0];
        second = nearRange[1];
    }
    void setNearRange(float first, float second)
    {
        nearRange[0] = first;
        nearRange[1] = second;
    }
    void getFarRange(float& first, float& second) const
    {
        first = farRange[0];
        second = farRange[1];
    }
    void setFarRange(float first, float second)
    {
        farRange[0] = first;
        farRange[1] = second;
    }
    float getMaxNearCoC() const { return maxNearCoC; }
    void setMaxNearCoC(float value) { maxNearCoC = value; }
    float getMaxFarCoC() const { return maxFarCoC; }
    void setMaxFarCoC(float value) { maxFarCoC = value; }

  private:
    float nearRange[2] = {0.0f, 0.0f};
    float farRange[2] = {0.0f, 0.0f};
    float maxNearCoC = 0.0f;
    float maxFarCoC = 0.0f;
};

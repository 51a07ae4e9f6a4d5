#pragma once

#include "app/AppStage.h"

// Pushes a built-in set of post-processing parameters into the render pipeline's routines, once.
// Parameters the set does not name keep the values the routines have.
class PostProcessPresetStage : public AppStage
{
  public:
    bool update(Application& application) override;

    // The parameter document, in the format of the parameter file.
    virtual const char* document() const = 0;
};

// The set for the high-end pipeline.
class HighEndPostProcessPresetStage : public PostProcessPresetStage
{
  public:
    const char* document() const override;
};

// The set for every other pipeline.
class StandardPostProcessPresetStage : public PostProcessPresetStage
{
  public:
    const char* document() const override;
};

#pragma once

#include "renderpipeline/RenderRoutine.h"

#include <string>
#include <unordered_map>

// Runs one routine per stage and finds routines by class name.
class RenderPipelineBase
{
  public:
    virtual ~RenderPipelineBase() = default;

    // Null when the pipeline holds no routine of that name.
    RenderRoutine* findRoutine(const char* name) const
    {
        auto it = routines.find(name);
        return it == routines.end() ? nullptr : it->second;
    }

  protected:
    // Not owning: the stages own the routines.
    std::unordered_map<std::string, RenderRoutine*> routines;
};

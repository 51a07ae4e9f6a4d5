#pragma once

#include "renderpipeline/PipelineParameters.h"

class RenderPipelineBase;

// Moves post-processing parameters between a pipeline's live routines and JSON text. A routine
// the pipeline does not hold is skipped in both directions.
class PipelineParameterIO
{
  public:
    explicit PipelineParameterIO(RenderPipelineBase* pipeline) : pipeline(pipeline) {}

    // The defaults, then the live values of each routine the pipeline holds.
    void gather(PipelineParameters& out) const;
    // Copies each known key whose value has the expected JSON type; anything else (wrong types,
    // unknown keys, text that is no JSON) changes nothing. Arrays shorter than the field are skipped.
    static void parse(const char* text, PipelineParameters& inOut);
    // Pushes the values into the routines the pipeline holds.
    void apply(const PipelineParameters& in) const;

  private:
    RenderPipelineBase* pipeline;
};

#pragma once

#include "renderpipeline/PipelineParameters.h"

#include "json/Json.h"

class RenderPipelineBase;

// Moves post-processing parameters between a pipeline's live routines, JSON text and the parameter
// file. A routine the pipeline does not hold is skipped in both directions.
class PipelineParameterIO
{
  public:
    explicit PipelineParameterIO(RenderPipelineBase* pipeline) : pipeline(pipeline) {}

    // The defaults, then the live values of each routine the pipeline holds.
    void gather(PipelineParameters& out) const;
    // Pushes the values into the routines the pipeline holds.
    void apply(const PipelineParameters& in) const;

    // Copies each known key whose value has the expected JSON type; anything else (wrong types,
    // unknown keys, text that is no JSON) changes nothing. Arrays shorter than the field are skipped.
    static void parse(const char* text, PipelineParameters& inOut);
    // One object with every key; the values widened from single precision.
    static json::Value toJson(const PipelineParameters& parameters);
    // The object as one line of text. A file that cannot be written is left as it was.
    static void saveFile(const char* path, const PipelineParameters& parameters);
    // Parses the whole file over inOut; a file that cannot be read changes nothing.
    static void loadFile(const char* path, PipelineParameters& inOut);

  private:
    RenderPipelineBase* pipeline;
};

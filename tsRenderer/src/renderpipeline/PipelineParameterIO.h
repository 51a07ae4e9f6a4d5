#pragma once

#include "renderpipeline/PipelineParameters.h"

#include "json/Json.h"

class RenderPipelineBase;

// The range the overlay's slider of a key offers, and whether the value sizes work on the GPU.
struct ParameterRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool sizesWork = false;
};

// Moves post-processing parameters between a pipeline's live routines, JSON text and the parameter
// file. A routine the pipeline does not hold is skipped in both directions.
class PipelineParameterIO
{
  public:
    explicit PipelineParameterIO(RenderPipelineBase* pipeline) : pipeline(pipeline) {}

    // The range of a key of the file (all zero for a name that is no key).
    static ParameterRange rangeOf(const char* key);
    // Values from outside (the file, the overlay) made safe for the shaders: a value that sizes work
    // on the GPU (a loop, a pass or an allocation) is held to its key's slider range, any other is
    // only made finite. Each value changed is logged once as a Warning with its key and the value
    // used. loadFile and apply call it.
    static void clampToRanges(PipelineParameters& parameters);

    // The defaults, then the live values of each routine the pipeline holds.
    void gather(PipelineParameters& out) const;
    // Pushes the values, clamped as clampToRanges does, into the routines the pipeline holds.
    void apply(const PipelineParameters& in) const;

    // Copies each known key whose value has the expected JSON type; anything else (wrong types,
    // unknown keys, text that is no JSON) changes nothing. Arrays shorter than the field are skipped.
    static void parse(const char* text, PipelineParameters& inOut);
    // One object with every key; the values widened from single precision.
    static json::Value toJson(const PipelineParameters& parameters);
    // The object as one line of text. A file that cannot be written is left as it was.
    static void saveFile(const char* path, const PipelineParameters& parameters);
    // Parses the whole file over inOut, then clampToRanges; a file that cannot be read changes nothing.
    static void loadFile(const char* path, PipelineParameters& inOut);

  private:
    RenderPipelineBase* pipeline;
};

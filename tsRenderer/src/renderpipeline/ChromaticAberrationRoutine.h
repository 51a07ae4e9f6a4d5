#pragma once

// Shifts the colour channels apart: each is read at its own scale about the image's centre, so
// coloured fringes grow towards the edges.

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>

// Red, green and blue offsets.
struct ChromaticAberrationUniforms
{
    float channelOffsets[3];
};
static_assert(sizeof(ChromaticAberrationUniforms) == 12);

class ChromaticAberrationRoutine : public FullscreenRoutine
{
  public:
    explicit ChromaticAberrationRoutine(uint32_t format);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "ChromaticAberrationRoutine"; }

    void setChannelOffsets(float red, float green, float blue);

  protected:
    void logUnhandledConnection(const RoutineConnection&) const override { logCaseNotHandled(); }

  private:
    RoutinePass pass;
    uint32_t format;
    float channelOffsets[3] = {0.05f, 0.0f, -0.05f};
};

#pragma once

// Draws the sky behind the opaque scene: one full-screen triangle with the material "sky_material",
// depth-tested against the scene's depth without writing it. Its block is the inverse of the
// camera's projection times rotation, from which the shader rebuilds each pixel's view direction.

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>

namespace ts
{
class Material;
}

class SkyRoutine : public FullscreenRoutine
{
  public:
    static constexpr uint64_t UniformSize = 64;

    explicit SkyRoutine(uint32_t colorFormat) : colorFormat(colorFormat) {}

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "SkyRoutine"; }

  private:
    RoutinePass pass;
    ts::Material* material = nullptr;
    uint32_t colorFormat;
};

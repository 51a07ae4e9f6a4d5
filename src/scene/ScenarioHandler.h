#pragma once

#include "loader/ResourceHandler.h"

#include <string>

class Scenario;

namespace ts
{

class ResourceLoader;

// Loads a scene package into a Scenario with the scene loader, directly or from chunks.
class ScenarioHandler : public ResourceHandler, public ChunkedResourceHandler
{
  public:
    ResourceHandler* asHandler() override { return this; }
    void unload(ResourceRequest* request) override;
    void* getResult(ResourceRequest* request) override;
    void beginLoad(ResourceRequest*) override {}
    // The scenario goes to request->result; null when the package could not be loaded.
    void load(ResourceRequest* request, std::istream* stream) override;
    void endLoad(ResourceRequest*) override {}
};

// Loads the package at path (used as given) into a new Scenario the caller owns; null when the file
// cannot be opened or the package is broken.
Scenario* loadScenario(const std::string& path, ResourceLoader* loader);

} // namespace ts

#pragma once

class Scenario;
class Renderer;
namespace ts
{
class ResourceRegistry;
class ResourcePool;
} // namespace ts

// What the engine context hands to the resource loader; handlers reach the engine through it.
struct RenderContext
{
    Scenario* scenario = nullptr; // target of a scene load; null makes the scene loader create one
    ts::ResourceRegistry* resourceRegistry = nullptr;
    ts::ResourcePool* resourcePool = nullptr;
    Renderer* renderer = nullptr;
};

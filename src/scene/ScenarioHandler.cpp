/*
 * Turns a scene package into a Scenario. load runs a SceneLoader over the given stream; when the
 * request's loader has a render context, it fills that context's scenario with its renderer.
 * unload deletes the result. loadScenario runs the same handler synchronously over a file opened
 * as given, building the request itself.
 */
#include "scene/ScenarioHandler.h"

#include "app/Logger.h"
#include "loader/AssetFile.h"
#include "loader/PackageStreamBuf.h"
#include "loader/ResourceLoader.h"
#include "scene/Scenario.h"
#include "scene/SceneLoader.h"

#include <istream>
#include <memory>

namespace ts
{

void ScenarioHandler::unload(ResourceRequest* request)
{
    // The scenario belongs to the request until this call.
    delete static_cast<Scenario*>(request->result);
    request->result = nullptr;
}

void* ScenarioHandler::getResult(ResourceRequest* request)
{
    return request->result;
}

void ScenarioHandler::load(ResourceRequest* request, std::istream* stream)
{
    RenderContext* context = request->loader ? request->loader->getRenderContext() : nullptr;
    // A request without a name gives the scene loader an empty path.
    SceneLoader sceneLoader(*stream, std::string(request->name ? request->name : ""));
    request->result =
        sceneLoader.load(context ? context->scenario : nullptr, context ? context->renderer : nullptr);
}

Scenario* loadScenario(const std::string& path, ResourceLoader* loader)
{
    ScenarioHandler handler;
    auto* file = new AssetFile();
    const FileLocation asGiven = kFileLocationAsGiven;
    if (!file->open(path.c_str(), &asGiven))
    {
        Logger::instance().log(LogLevel::Error, 2048, "Could not open the scene package %s: %s", path.c_str(),
                               file->failure().c_str());
        delete file;
        return nullptr;
    }
    auto streamBuffer = std::make_unique<PackageStreamBuf>(file);
    std::istream stream(streamBuffer.get());
    // Seeking to the end measures the package, and the stream is then rewound for the loader.
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0);

    ResourceRequest request;
    request.id = 0;
    // name points into path, which outlives the request within this function.
    request.name = path.c_str();
    request.size = static_cast<uint32_t>(size);
    request.chunkSize = static_cast<uint64_t>(size);
    request.loader = loader;
    handler.load(&request, &stream);
    return static_cast<Scenario*>(handler.getResult(&request));
}

} // namespace ts

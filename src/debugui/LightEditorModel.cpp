/*
 * Implements an overlay widget that lists the light grid's visible lights and edits the selected
 * one's colour, brightness and radius. collectLights keeps one record per scenario light node,
 * splitting its colour into a unit colour and a brightness; draw lists lights by kind, handles
 * selection clicks and passes slider changes to editSelected, which updates both record and node.
 * A debug-draw marker follows the selected light, and exportToJson writes the records to a JSON
 * file through writeLightData.
 */
#include "debugui/LightEditorModel.h"

#include "DebugDraw.h"
#include "Light.h"
#include "Renderer.h"
#include "app/Logger.h"
#include "json/Json.h"
#include "platform/AtomicFile.h"
#include "renderpipeline/LightClusterGrid.h"
#include "scene/LightNode.h"
#include "scene/Scenario.h"

#include <imgui.h>

#include <cmath>
#include <cstring>

namespace
{
// Pixel height of the scrolling light list, and the top of the intensity and radius sliders.
constexpr float listHeight = 200.0f;
constexpr float editRange = 100.0f;
// The list's sections: kind 1, then 0, then 2; each with its unshadowed lights first.
constexpr uint32_t listedKinds[] = {1, 0, 2};

float lengthOf(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

LightEditorModel::LightEditorModel(std::string name, LightClusterGrid* lightGrid, Renderer* renderer,
                                   Scenario* scenario)
    : DebugWidget(std::move(name)), lightGrid(lightGrid), renderer(renderer), scenario(scenario)
{
    // Debug drawing is set up before the marker primitive is added to it; the marker starts at the
    // origin with size 0.
    renderer->setupDebugDraw();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    marker = renderer->getDebugDraw()->addPrimitive(origin, 0.0f, white, true);
    collectLights();
}

LightEditorModel::~LightEditorModel()
{
    if (marker)
        renderer->getDebugDraw()->removePrimitive(marker);
}

void LightEditorModel::collectLights()
{
    for (LightNode* node : scenario->lights)
    {
        // Nodes without a light are skipped and recorded nodes keep their records, so calling this
        // every frame adds only new lights and never undoes edits.
        if (!node->light || findRecord(node))
            continue;
        const Light& light = *node->light;
        LightEditRecord record;
        record.parameters[0] = light.parameters[0];
        record.parameters[1] = light.parameters[1];
        // The record's radius starts from the light's intensity, and editSelected writes it back
        // through setIntensity.
        record.radius = light.intensity;
        const Vec3 colour{light.colour[0], light.colour[1], light.colour[2]};
        // Colour (3, 4, 0) gives brightness 5 and unit colour (0.6, 0.8, 0).
        record.brightness = lengthOf(colour);
        // A black light has no hue to keep: it edits as white at brightness 0.
        record.colour = record.brightness > 0.0f
                            ? Vec3{colour.x / record.brightness, colour.y / record.brightness,
                                   colour.z / record.brightness}
                            : Vec3{1.0f, 1.0f, 1.0f};
        records.emplace_back(node, record);
    }
}

const LightEditRecord* LightEditorModel::findRecord(const LightNode* node) const
{
    for (const auto& [recorded, record] : records)
        if (recorded == node)
            return &record;
    return nullptr;
}

std::string LightEditorModel::getLightName(const Light* light) const
{
    // Matched by Light pointer, as the grid hands out lights rather than nodes.
    for (const auto& entry : records)
        if (entry.first->light == light)
            return entry.first->name;
    return "Unknown light";
}

LightNode* LightEditorModel::findSelectedNode() const
{
    if (selectedLightId == NoSelection)
        return nullptr;
    // Found by light id rather than pointer; a node without a light is never returned.
    for (const auto& entry : records)
        if (entry.first->light && entry.first->light->id == selectedLightId)
            return entry.first;
    return nullptr;
}

void LightEditorModel::clickLight(const Light* light, uint32_t kind)
{
    // Clicking another light, or the same one under another kind, selects it; clicking the
    // selection again clears it and shrinks the marker to zero scale, leaving selectedKind as it
    // was.
    if (light->id != selectedLightId || kind != selectedKind)
    {
        selectedLightId = light->id;
        selectedKind = kind;
        return;
    }
    selectedLightId = NoSelection;
    const float hidden[3] = {0.0f, 0.0f, 0.0f};
    marker->setScale(hidden);
}

void LightEditorModel::editSelected(const Vec3& colour, float brightness, float radius)
{
    LightNode* node = findSelectedNode();
    if (!node)
        return;
    for (auto& [recorded, record] : records)
    {
        if (recorded != node)
            continue;
        record.colour = colour;
        record.brightness = brightness;
        record.radius = radius;
        // The node gets the unit colour times brightness, so (0.6, 0.8, 0) at brightness 5 gives
        // (3, 4, 0).
        node->setColor(Vec3{colour.x * brightness, colour.y * brightness, colour.z * brightness});
        node->setIntensity(radius);
    }
    placeMarker(node);
}

void LightEditorModel::placeMarker(LightNode* node)
{
    if (!node->light)
        return;
    marker->setPosition(node->light->position);
    // The marker's scale follows the node's intensity on all three axes.
    const float size[3] = {node->intensity, node->intensity, node->intensity};
    marker->setScale(size);
}

void LightEditorModel::drawLightLines(Light* const* list, uint64_t count, uint32_t kind)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        Light* light = list[i];
        // ImGui ids come from the light pointer, so two lights with one name, such as two unknown
        // ones, stay separate items.
        ImGui::PushID(light);
        const std::string label = getLightName(light);
        if (ImGui::Selectable(label.c_str(), light->id == selectedLightId))
            clickLight(light, kind);
        ImGui::PopID();
    }
}

void LightEditorModel::drawLightList(uint32_t kind)
{
    Light* const* list = nullptr;
    uint64_t count = 0;
    // list and count are outputs: the kind's unshadowed lights are drawn first, then its shadowed
    // ones.
    lightGrid->getVisibleLights(kind, list, count);
    drawLightLines(list, count, kind);
    lightGrid->getVisibleShadowedLights(kind, list, count);
    drawLightLines(list, count, kind);
}

void LightEditorModel::draw()
{
    // Picks up lights added to the scenario since the last frame before listing them.
    collectLights();
    ImGui::BeginChild(name.c_str(), ImVec2(0.0f, listHeight), false);
    for (size_t i = 0; i < std::size(listedKinds); ++i)
    {
        if (i > 0)
            ImGui::Separator();
        drawLightList(listedKinds[i]);
    }
    ImGui::EndChild();
    ImGui::Separator();

    LightNode* node = findSelectedNode();
    if (!node)
        return;
    // Never null, since findSelectedNode returns only nodes taken from records; the copy lets the
    // widgets change values before editSelected stores anything.
    LightEditRecord edited = *findRecord(node);
    const Vec3 shownColour = node->colour; // before this frame's change
    ImGui::BeginGroup();
    float colour[3] = {edited.colour.x, edited.colour.y, edited.colour.z};
    bool changed = ImGui::ColorEdit3("Color", colour);
    changed |= ImGui::SliderFloat("Intensity", &edited.brightness, 0.0f, editRange, "%.2f");
    changed |= ImGui::SliderFloat("Radius", &edited.radius, 0.0f, editRange, "%.2f");
    ImGui::Text("%.3f, %.3f, %.3f", shownColour.x, shownColour.y, shownColour.z);
    ImGui::EndGroup();
    if (changed)
        editSelected(Vec3{colour[0], colour[1], colour[2]}, edited.brightness, edited.radius);
    // Runs every frame so the marker follows the light even without an edit.
    placeMarker(node);
}

bool LightEditorModel::exportToJson() const
{
    std::vector<std::pair<const LightNode*, LightEditRecord>> lit;
    // Records whose node has no light are left out of the file.
    for (const auto& [node, record] : records)
        if (node->light)
            lit.emplace_back(node, record);
    return writeLightData(lit, FileName);
}

bool writeLightData(const std::vector<std::pair<const LightNode*, LightEditRecord>>& records,
                    const std::string& path)
{
    json::Value lights = json::Value::array();
    for (const auto& [node, record] : records)
    {
        json::Value entry = json::Value::object();
        entry["name"] = node->name;
        entry["range"] = record.radius;
        // Saved as the edited unit colour times brightness, with the radius as range.
        entry["color"] = json::Value::array({record.colour.x * record.brightness, record.colour.y * record.brightness,
                                             record.colour.z * record.brightness});
        lights.push_back(std::move(entry));
    }
    json::Value document = json::Value::object();
    document["Lights"] = std::move(lights);
    // An error value names the failed step and an error code for strerror; it is logged and the
    // function returns false.
    if (const platform::FileWriteError error = platform::writeFileAtomically(path, json::write(document)))
    {
        Logger::instance().log(LogLevel::Error, 2048, "Could not write \"%s\" (%s failed: %s)", path.c_str(),
                               error.step, std::strerror(error.code));
        return false;
    }
    return true;
}

#pragma once

// The "Light editor" window's content: the lights the current frame sees, grouped by kind and shadow
// flag; the selected light's colour, brightness and radius edited live and marked in the scene by a
// debug-draw sphere; and "Export to json", which writes the edited lights to "light_data.json".

#include "debugui/DebugWidget.h"
#include "scene/SceneMath.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DebugDrawPrimitive;
class Light;
class LightClusterGrid;
class LightNode;
class Renderer;
class Scenario;

// The edit state of one light node. The node's colour is brightness x colour.
struct LightEditRecord
{
    float parameters[2] = {0.0f, 0.0f};
    float radius = 0.0f;     // the node's intensity, exported as "range"
    float brightness = 0.0f; // length of the light's colour
    Vec3 colour;             // the light's colour over its length
};

class LightEditorModel : public DebugWidget
{
  public:
    static constexpr uint64_t NoSelection = ~0ull;
    static constexpr const char* FileName = "light_data.json";

    LightEditorModel(std::string name, LightClusterGrid* lightGrid, Renderer* renderer, Scenario* scenario);
    ~LightEditorModel() override;

    // Records the lights the scenario's light nodes drive. A node without a light (its light is
    // switched off by the timeline) gets no record until it has one; existing records keep their edits.
    void collectLights();
    void draw() override;
    // "Unknown light" when no recorded node drives it.
    std::string getLightName(const Light* light) const;
    // Writes the recorded lights whose nodes drive a light now; false (after an Error line) when the
    // file cannot be written, and any earlier file is then left whole.
    bool exportToJson() const;

    // A click on a light's line in the list of the given kind: selects it, or clears the selection
    // when it is the selected one.
    void clickLight(const Light* light, uint32_t kind);
    // The selected light's new colour, brightness and radius, as the editing controls change them.
    void editSelected(const Vec3& colour, float brightness, float radius);

    uint64_t getSelectedLightId() const { return selectedLightId; }
    const LightEditRecord* findRecord(const LightNode* node) const;
    LightNode* findSelectedNode() const;
    DebugDrawPrimitive* getMarker() const { return marker; }
    const std::vector<std::pair<LightNode*, LightEditRecord>>& getRecords() const { return records; }

  private:
    void drawLightList(uint32_t kind);
    void drawLightLines(Light* const* list, uint64_t count, uint32_t kind);
    void placeMarker(LightNode* node);

    LightClusterGrid* lightGrid;
    Renderer* renderer;
    DebugDrawPrimitive* marker = nullptr;
    // In the scene's light order, so the export follows it.
    std::vector<std::pair<LightNode*, LightEditRecord>> records;
    uint64_t selectedLightId = NoSelection;
    uint32_t selectedKind = 0;
    Scenario* scenario;
};

// "Lights": one object per record in list order with "color" (colour x brightness), "name" and
// "range"; written whole to path. False (after an Error line) when it cannot be written.
bool writeLightData(const std::vector<std::pair<const LightNode*, LightEditRecord>>& records,
                    const std::string& path);

#pragma once

// The overlay's retained widgets: each keeps its label, tooltip, value and reaction, and draws itself
// with one Dear ImGui call per frame inside its panel's window. When the user changes a widget, the
// widget calls its callback; the change itself goes through a public setter (setValue, press, ...)
// so that what a change does can be exercised without a mouse.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DebugWidget
{
  public:
    explicit DebugWidget(std::string name) : name(std::move(name)) {}
    virtual ~DebugWidget() = default;
    DebugWidget(const DebugWidget&) = delete;
    DebugWidget& operator=(const DebugWidget&) = delete;

    // Once per frame while the overlay is shown, inside the owning panel's window.
    virtual void draw() = 0;

    const std::string& getName() const { return name; }
    const std::string& getTooltip() const { return tooltip; }
    void setTooltip(std::string value) { tooltip = std::move(value); }

  protected:
    std::string name; // the ImGui label and id
    std::string tooltip;
};

class DebugButton : public DebugWidget
{
  public:
    DebugButton(std::string name, std::function<void()> callback);
    void draw() override;
    void press() { callback(); }

  private:
    std::function<void()> callback;
};

class DebugCheckbox : public DebugWidget
{
  public:
    DebugCheckbox(std::string name, std::function<void(bool)> callback, bool value);
    void draw() override;
    void setValue(bool newValue);
    bool getValue() const { return value; }

  private:
    std::function<void(bool)> callback;
    bool value;
};

// Its children draw one per line while the header is open, each with its tooltip when hovered.
class DebugCollapsingHeader : public DebugWidget
{
  public:
    explicit DebugCollapsingHeader(std::string name) : DebugWidget(std::move(name)) {}
    void draw() override;
    void addWidget(DebugWidget* widget) { children.emplace_back(widget); }
    const std::vector<std::unique_ptr<DebugWidget>>& getChildren() const { return children; }

  private:
    std::vector<std::unique_ptr<DebugWidget>> children;
};

// A running plot of the last sampleCount values with its scale printed at the top and bottom. The
// upper scale grows to 1.25 x any higher value and never shrinks.
class DebugGraph : public DebugWidget
{
  public:
    enum Type : uint32_t
    {
        Lines = 0,
        Histogram = 1,
    };

    DebugGraph(std::string name, int32_t sampleCount, float height, float minimum, float maximum, uint32_t type);
    void draw() override;
    void push(float value);
    void setOverlayText(std::string text) { overlayText = std::move(text); }
    void setType(uint32_t value) { type = value; }

    const std::vector<float>& getSamples() const { return samples; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    uint32_t getType() const { return type; }
    const std::string& getOverlayText() const { return overlayText; }

  private:
    void drawScaleLabels();

    std::vector<float> samples;
    int32_t sampleCount;
    float height;
    float minimum;
    float maximum;
    uint32_t type;
    std::string overlayText;
};

// One of several buttons sharing a target: pressing it stores its value there.
class DebugRadioButton : public DebugWidget
{
  public:
    DebugRadioButton(std::string name, int32_t* target, int32_t value, std::function<void(int32_t)> callback);
    void draw() override;
    void press();

  private:
    int32_t* target;
    int32_t value;
    std::function<void(int32_t)> callback;
};

// A float slider, or an integer one: the integer form keeps its numbers as floats, shows "%.0f" and
// hands its callback the value truncated toward zero.
class DebugSlider : public DebugWidget
{
  public:
    DebugSlider(std::string name, float value, float minimum, float maximum, std::function<void(float)> callback);
    DebugSlider(std::string name, int32_t value, int32_t minimum, int32_t maximum,
                std::function<void(int32_t)> callback);
    void draw() override;
    void setValue(float newValue);
    float getValue() const { return value; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }

  private:
    float minimum;
    float maximum;
    float value;
    const char* format;
    std::function<void(float)> callback;
    std::function<void(int32_t)> integerCallback;
};

// Two or three floats on one slider; when normalising, a change is scaled to unit length before the
// callback sees it.
class DebugVectorSlider : public DebugWidget
{
  public:
    using Values = std::array<float, 4>;

    DebugVectorSlider(std::string name, const float* values, uint32_t componentCount, float minimum, float maximum,
                      std::function<void(const Values&)> callback, bool normalise);
    void draw() override;
    // A change of the user's: normalised when asked, then handed to the callback.
    void setValues(const float* newValues);
    void setRange(float newMinimum, float newMaximum);
    // Turning normalising on normalises the stored values at once, without calling the callback.
    void setNormalized(bool value);

    const Values& getValues() const { return values; }
    uint32_t getComponentCount() const { return componentCount; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    bool isNormalized() const { return normalise; }

  private:
    void normaliseValues();

    Values values{};
    float minimum;
    float maximum;
    bool normalise;
    uint32_t componentCount;
    std::function<void(const Values&)> callback;
};

class DebugText : public DebugWidget
{
  public:
    explicit DebugText(std::string text) : DebugWidget(std::move(text)) {}
    void draw() override;
};

class DebugSeparator : public DebugWidget
{
  public:
    DebugSeparator() : DebugWidget("") {}
    void draw() override;
};

// Draws a widget and, when it is hovered and has a tooltip, its tooltip.
void drawWithTooltip(DebugWidget& widget);

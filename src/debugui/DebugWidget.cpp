/*
 * Implements each overlay widget's per-frame draw and the setters that carry a change. Draw
 * methods hand ImGui a copy of the stored value, and only when ImGui reports a change do they pass
 * the new value to the setter, which stores it and invokes the callback; stored values and
 * callbacks therefore move only through the setters. Collapsing headers draw their owned children
 * through drawWithTooltip, and graphs paint their scale over the plot after drawing it.
 */
#include "debugui/DebugWidget.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float graphGrowth = 1.25f; // head room above a new highest value
const ImVec4 labelBackground(0.0f, 0.0f, 0.0f, 1.0f);
} // namespace

void drawWithTooltip(DebugWidget& widget)
{
    widget.draw();
    // IsItemHovered looks at the last item ImGui was given, so this has to follow draw directly.
    if (ImGui::IsItemHovered() && !widget.getTooltip().empty())
        ImGui::SetTooltip("%s", widget.getTooltip().c_str());
}

DebugButton::DebugButton(std::string name, std::function<void()> callback)
    : DebugWidget(std::move(name)), callback(std::move(callback))
{
}

void DebugButton::draw()
{
    if (ImGui::Button(name.c_str(), ImVec2(0.0f, 0.0f)))
        press();
}

DebugCheckbox::DebugCheckbox(std::string name, std::function<void(bool)> callback, bool value)
    : DebugWidget(std::move(name)), callback(std::move(callback)), value(value)
{
}

void DebugCheckbox::draw()
{
    // A copy, so ImGui's write does not bypass setValue and its callback.
    bool shown = value;
    if (ImGui::Checkbox(name.c_str(), &shown))
        setValue(shown);
}

void DebugCheckbox::setValue(bool newValue)
{
    value = newValue;
    callback(value);
}

void DebugCollapsingHeader::draw()
{
    if (!ImGui::CollapsingHeader(name.c_str(), 0))
        return;
    for (const auto& child : children)
        drawWithTooltip(*child);
}

// A non-positive sampleCount gives an empty buffer; otherwise the buffer starts full of zeros so
// the plot spans its full width from the first frame.
DebugGraph::DebugGraph(std::string name, int32_t sampleCount, float height, float minimum, float maximum,
                       uint32_t type)
    : DebugWidget(std::move(name)), samples(sampleCount > 0 ? static_cast<size_t>(sampleCount) : 0, 0.0f),
      sampleCount(sampleCount), height(height), minimum(minimum), maximum(maximum), type(type)
{
}

void DebugGraph::push(float value)
{
    samples.push_back(value);
    // Keeps the newest sampleCount values: with sampleCount 3, {0, 0, 0} and a push of 5 give {0,
    // 0, 5}; with sampleCount 0 each pushed value is dropped at once.
    if (samples.size() > static_cast<size_t>(sampleCount > 0 ? sampleCount : 0))
        samples.erase(samples.begin());
    // A push above the scale top raises it to 1.25 times the value, so 8 with maximum 4 gives 10;
    // values never lower it, and minimum never moves.
    if (value > maximum)
        maximum = value * graphGrowth;
}

void DebugGraph::draw()
{
    const int count = static_cast<int>(samples.size());
    const ImVec2 size(0.0f, height);
    // Any type other than Histogram draws lines.
    if (type == Histogram)
        ImGui::PlotHistogram(name.c_str(), samples.data(), count, 0, overlayText.c_str(), minimum, maximum, size,
                             sizeof(float));
    else
        ImGui::PlotLines(name.c_str(), samples.data(), count, 0, overlayText.c_str(), minimum, maximum, size,
                         sizeof(float));
    // Has to follow the plot call, as the labels read the plot's item rectangle.
    drawScaleLabels();
}

// The scale's two ends printed over the plot's right edge, each on a black box.
void DebugGraph::drawScaleLabels()
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetItemRectMin();
    const ImVec2 itemSize = ImGui::GetItemRectSize();
    const ImVec2 labelSize = ImGui::CalcTextSize(name.c_str());
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 padding = style.FramePadding;
    const ImVec2 inner = style.ItemInnerSpacing;
    // ImGui puts the label to the right of the frame, so this is the frame's right edge less the
    // inner spacing; both labels end padding.x to its left.
    const float right = origin.x + itemSize.x - labelSize.x - inner.x;
    const float bottom = origin.y + itemSize.y - inner.y;
    const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 backColour = ImGui::GetColorU32(labelBackground);

    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", maximum);
    ImVec2 textSize = ImGui::CalcTextSize(text);
    // The black box reaches one pixel left of the text and two pixels past its end, so the digits
    // stay readable over the plot.
    drawList->AddRectFilled(ImVec2(right - textSize.x - padding.x - 1.0f, origin.y + padding.y),
                            ImVec2(right - padding.x + 2.0f, origin.y + padding.y + textSize.y), backColour);
    drawList->AddText(ImVec2(right - textSize.x - padding.x, origin.y + padding.y), textColour, text);

    std::snprintf(text, sizeof(text), "%.2f", minimum);
    textSize = ImGui::CalcTextSize(text);
    drawList->AddRectFilled(ImVec2(right - textSize.x - padding.x - 1.0f, bottom - textSize.y),
                            ImVec2(right - padding.x + 2.0f, bottom), backColour);
    drawList->AddText(ImVec2(right - textSize.x - padding.x, bottom - textSize.y), textColour, text);
}

DebugRadioButton::DebugRadioButton(std::string name, int32_t* target, int32_t value,
                                   std::function<void(int32_t)> callback)
    : DebugWidget(std::move(name)), target(target), value(value), callback(std::move(callback))
{
}

void DebugRadioButton::draw()
{
    // Copied for the same reason: *target changes only in press, which also calls the callback.
    int shown = *target;
    if (ImGui::RadioButton(name.c_str(), &shown, value))
        press();
}

void DebugRadioButton::press()
{
    *target = value;
    callback(value);
}

DebugSlider::DebugSlider(std::string name, float value, float minimum, float maximum,
                         std::function<void(float)> callback)
    : DebugWidget(std::move(name)), minimum(minimum), maximum(maximum), value(value), format("%.3f"),
      callback(std::move(callback))
{
}

// The integer range and value become floats; the slider still yields floats, which setValue
// truncates before the integer callback sees them.
DebugSlider::DebugSlider(std::string name, int32_t value, int32_t minimum, int32_t maximum,
                         std::function<void(int32_t)> callback)
    : DebugWidget(std::move(name)), minimum(static_cast<float>(minimum)), maximum(static_cast<float>(maximum)),
      value(static_cast<float>(value)), format("%.0f"), integerCallback(std::move(callback))
{
}

void DebugSlider::draw()
{
    float shown = value;
    if (ImGui::SliderFloat(name.c_str(), &shown, minimum, maximum, format, 0))
        setValue(shown);
}

void DebugSlider::setValue(float newValue)
{
    value = newValue;
    if (integerCallback)
    {
        // Saturated: a value typed in may lie beyond the 32-bit range (or be no number).
        const double whole = std::isnan(value) ? 0.0 : std::trunc(static_cast<double>(value));
        // With value 3.9e9 the callback gets INT32_MAX; with -2.7 it gets -2.
        integerCallback(static_cast<int32_t>(std::clamp(whole, double{INT32_MIN}, double{INT32_MAX})));
    }
    else
        callback(value);
}

// Any componentCount other than 2 is taken as 3; only that many values are read from initial, and
// the rest of the four slots stay zero.
DebugVectorSlider::DebugVectorSlider(std::string name, const float* initial, uint32_t componentCount,
                                     float minimum, float maximum, std::function<void(const Values&)> callback,
                                     bool normalise)
    : DebugWidget(std::move(name)), minimum(minimum), maximum(maximum), normalise(normalise),
      componentCount(componentCount == 2 ? 2 : 3), callback(std::move(callback))
{
    for (uint32_t i = 0; i < this->componentCount; ++i)
        values[i] = initial[i];
}

void DebugVectorSlider::draw()
{
    // A copy, so setValues can normalise before the stored values change and the callback sees the
    // normalised vector.
    Values shown = values;
    const bool changed =
        componentCount == 2
            ? ImGui::SliderFloat2(name.c_str(), shown.data(), minimum, maximum, "%.3f", 0)
            : ImGui::SliderFloat3(name.c_str(), shown.data(), minimum, maximum, "%.3f", 0);
    if (changed)
        setValues(shown.data());
}

void DebugVectorSlider::setValues(const float* newValues)
{
    for (uint32_t i = 0; i < componentCount; ++i)
        values[i] = newValues[i];
    if (normalise)
        normaliseValues();
    callback(values);
}

void DebugVectorSlider::setRange(float newMinimum, float newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
}

void DebugVectorSlider::setNormalized(bool value)
{
    normalise = value;
    if (normalise)
        normaliseValues();
}

void DebugVectorSlider::normaliseValues()
{
    float lengthSquared = 0.0f;
    // Sums all four slots; unused ones stay zero, so a 2-component {3, 4} has length 5 and becomes
    // {0.6, 0.8}.
    for (float v : values)
        lengthSquared += v * v;
    // A zero vector has no direction to keep; it stays as it is rather than turning into NaNs.
    if (lengthSquared <= 0.0f)
        return;
    const float scale = 1.0f / std::sqrt(lengthSquared);
    for (float& v : values)
        v *= scale;
}

void DebugText::draw()
{
    // TextUnformatted prints the label as it is, so a % in it is not read as a format.
    ImGui::TextUnformatted(name.c_str());
}

void DebugSeparator::draw()
{
    ImGui::Separator();
}

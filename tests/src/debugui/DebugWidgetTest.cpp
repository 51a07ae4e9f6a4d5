// The overlay's widgets and panels inside a Dear ImGui context of the test's own: what each widget
// hands its callback, the graph's samples and scale, and how panels lay out and place their windows.

#include "ImGuiFixture.h"
#include "debugui/DebugInfoPanel.h"
#include "debugui/DebugPanel.h"
#include "debugui/DebugWidget.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A button that notes where it was laid out and in which window position.
class ProbeWidget : public DebugWidget
{
  public:
    explicit ProbeWidget(std::string name) : DebugWidget(std::move(name)) {}
    void draw() override
    {
        ImGui::Button(name.c_str());
        itemMin = ImGui::GetItemRectMin();
        itemMax = ImGui::GetItemRectMax();
        windowPos = ImGui::GetWindowPos();
    }
    ImVec2 itemMin, itemMax, windowPos;
};

using DebugWidgetTest = ImGuiFixture;

TEST_F(DebugWidgetTest, GraphKeepsTheLastSamplesAndOnlyRaisesItsMaximum)
{
    DebugGraph graph("FPS", 50, 200.0f, 0.0f, 500.0f, DebugGraph::Lines);
    EXPECT_EQ(graph.getSamples(), std::vector<float>(50, 0.0f));
    for (int i = 1; i <= 60; ++i)
        graph.push(static_cast<float>(i));
    ASSERT_EQ(graph.getSamples().size(), 50u);
    EXPECT_EQ(graph.getSamples().front(), 11.0f);
    EXPECT_EQ(graph.getSamples().back(), 60.0f);
    EXPECT_EQ(graph.getMaximum(), 500.0f);

    graph.push(600.0f);
    EXPECT_EQ(graph.getMaximum(), 750.0f);
    graph.push(100.0f); // a lower value never lowers the scale
    EXPECT_EQ(graph.getMaximum(), 750.0f);
    EXPECT_EQ(graph.getMinimum(), 0.0f);

    // Both kinds draw with their scale labels in a window.
    for (uint32_t type : {DebugGraph::Lines, DebugGraph::Histogram})
    {
        graph.setType(type);
        frame(
            [&]
            {
                ImGui::Begin("graph");
                graph.draw();
                ImGui::End();
            });
    }
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST_F(DebugWidgetTest, IntegerSliderHandsOnTheValueTruncatedTowardZero)
{
    std::vector<int32_t> seen;
    DebugSlider slider("Sample count", 3, 0, 1024, [&](int32_t v) { seen.push_back(v); });
    EXPECT_EQ(slider.getValue(), 3.0f);
    EXPECT_EQ(slider.getMaximum(), 1024.0f);
    slider.setValue(7.9f);
    slider.setValue(1023.6f);
    slider.setValue(-7.9f);
    EXPECT_EQ(seen, (std::vector<int32_t>{7, 1023, -7}));

    std::vector<float> floats;
    DebugSlider plain("Exposure", 0.5f, 0.0f, 1.0f, [&](float v) { floats.push_back(v); });
    plain.setValue(0.25f);
    EXPECT_EQ(floats, std::vector<float>{0.25f});
}

TEST_F(DebugWidgetTest, NormalisingVectorSliderHandsOnAUnitVector)
{
    std::vector<DebugVectorSlider::Values> seen;
    const float start[3] = {0.0f, 1.0f, 0.0f};
    DebugVectorSlider slider("Light position/direction", start, 3, -1.0f, 1.0f,
                             [&](const DebugVectorSlider::Values& v) { seen.push_back(v); }, true);
    const float moved[3] = {3.0f, 0.0f, 4.0f};
    slider.setValues(moved);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0][0], 0.6f);
    EXPECT_FLOAT_EQ(seen[0][1], 0.0f);
    EXPECT_FLOAT_EQ(seen[0][2], 0.8f);
    EXPECT_EQ(seen[0][3], 0.0f);

    // Without normalising the values pass as they are; turning it on normalises them at once,
    // without a callback; the range changes only the bounds.
    slider.setNormalized(false);
    slider.setRange(-1000.0f, 1000.0f);
    const float far[3] = {0.0f, 0.0f, 200.0f};
    slider.setValues(far);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1][2], 200.0f);
    EXPECT_EQ(slider.getMinimum(), -1000.0f);
    EXPECT_EQ(slider.getMaximum(), 1000.0f);
    slider.setNormalized(true);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(slider.getValues()[2], 1.0f);

    // A zero vector has no direction: it stays zero instead of becoming NaN.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    slider.setValues(zero);
    EXPECT_EQ(seen.back(), (DebugVectorSlider::Values{0.0f, 0.0f, 0.0f, 0.0f}));

    // A two-component slider keeps two.
    std::vector<DebugVectorSlider::Values> pairs;
    const float gate[2] = {0.5f, 1.5f};
    DebugVectorSlider twoComponents("Luminance gate", gate, 2, 0.0f, 4.0f,
                                    [&](const DebugVectorSlider::Values& v) { pairs.push_back(v); }, false);
    EXPECT_EQ(twoComponents.getComponentCount(), 2u);
    EXPECT_EQ(twoComponents.getValues(), (DebugVectorSlider::Values{0.5f, 1.5f, 0.0f, 0.0f}));
}

TEST_F(DebugWidgetTest, ButtonClickedThroughImGuiCallsItsCallback)
{
    int pressed = 0;
    DebugPanel panel("Buttons", 10.0f, 10.0f);
    auto* probe = new ProbeWidget("Probe");
    panel.addWidget(probe);
    panel.addWidget(new DebugButton("Press me", [&] { ++pressed; }));
    const auto draw = [&] { panel.draw(); };
    frame(draw);
    EXPECT_EQ(pressed, 0);
    // The button is the row below the probe: click its middle.
    const float x = probe->itemMin.x + 5.0f;
    const float y = probe->itemMax.y + ImGui::GetStyle().ItemSpacing.y + 5.0f;
    click(x, y, draw);
    EXPECT_EQ(pressed, 1);
}

TEST_F(DebugWidgetTest, RowsDrawOnOneLineAndPanelsOpenAtTheirPositionOnce)
{
    DebugPanel panel("Layout", 100.0f, 120.0f);
    DebugWidgetRow* row = panel.addRow();
    ProbeWidget* inRow[3];
    for (int i = 0; i < 3; ++i)
        row->addWidget(inRow[i] = new ProbeWidget("r" + std::to_string(i)));
    ProbeWidget* lines[3];
    for (int i = 0; i < 3; ++i)
        panel.addWidget(lines[i] = new ProbeWidget("l" + std::to_string(i)));
    frame([&] { panel.draw(); });

    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(inRow[i]->itemMin.y, inRow[0]->itemMin.y);
        EXPECT_GT(inRow[i]->itemMin.x, inRow[i - 1]->itemMax.x);
        EXPECT_GT(lines[i]->itemMin.y, lines[i - 1]->itemMax.y);
        EXPECT_EQ(lines[i]->itemMin.x, lines[0]->itemMin.x);
    }
    EXPECT_EQ(inRow[0]->windowPos.x, 100.0f);
    EXPECT_EQ(inRow[0]->windowPos.y, 120.0f);
    EXPECT_GT(panel.getSize()[0], 0.0f);

    // The user moves the window: later draws leave it there.
    frame(
        [&]
        {
            ImGui::SetWindowPos("Layout", ImVec2(300.0f, 200.0f));
            panel.draw();
        });
    frame([&] { panel.draw(); });
    EXPECT_EQ(inRow[0]->windowPos.x, 300.0f);
    EXPECT_EQ(inRow[0]->windowPos.y, 200.0f);

    // Cleared rows draw nothing of theirs.
    panel.clearRows();
    EXPECT_TRUE(panel.getRows().empty());
}

TEST_F(DebugWidgetTest, CheckboxAndRadioButtonsHandOnTheirValues)
{
    std::vector<bool> checks;
    DebugCheckbox box("Light position vector as direction", [&](bool v) { checks.push_back(v); }, true);
    box.setValue(false);
    EXPECT_EQ(checks, std::vector<bool>{false});
    EXPECT_FALSE(box.getValue());

    int32_t shared = 0;
    std::vector<int32_t> chosen;
    DebugRadioButton line("Line", &shared, 0, [&](int32_t v) { chosen.push_back(v); });
    DebugRadioButton bars("Histogram", &shared, 1, [&](int32_t v) { chosen.push_back(v); });
    bars.press();
    EXPECT_EQ(shared, 1);
    line.press();
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(chosen, (std::vector<int32_t>{1, 0}));
}

TEST_F(DebugWidgetTest, InfoPanelSamplesTheFrameRateEvery51Frames)
{
    DebugInfoPanel panel("Debug info", 300.0f, 100.0f);
    DebugGraph* graph = panel.getGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(panel.getRows().size(), 5u);
    for (int i = 0; i < 50; ++i)
        panel.update(1.0f / 60.0f);
    EXPECT_EQ(graph->getSamples().back(), 0.0f);
    EXPECT_TRUE(graph->getOverlayText().empty());
    panel.update(1.0f / 60.0f);
    EXPECT_NEAR(graph->getSamples().back(), 60.0f, 0.01f);
    const std::string text = graph->getOverlayText();
    ASSERT_EQ(text.rfind("Current FPS: 6", 0), 0u) << text;
    EXPECT_EQ(text.size() - text.find('.') - 1, 6u) << text; // six decimals

    // A rate above 500 raises the upper scale.
    for (int i = 0; i < 51; ++i)
        panel.update(1.0f / 1000.0f);
    EXPECT_NEAR(graph->getMaximum(), 1250.0f, 1.0f);

    // The radio row switches the plot kind.
    const auto& radios = panel.getRows().back()->getWidgets();
    ASSERT_EQ(radios.size(), 2u);
    static_cast<DebugRadioButton*>(radios[1].get())->press();
    EXPECT_EQ(graph->getType(), DebugGraph::Histogram);
    static_cast<DebugRadioButton*>(radios[0].get())->press();
    EXPECT_EQ(graph->getType(), DebugGraph::Lines);
    frame([&] { panel.draw(); });
}

} // namespace

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>
#include <vector>

class CUIListener;
class MInstrument;
class SampleGroup;
class SampleZone;

// The key x velocity map of the current group's zones: 128 key columns (low
// keys left) by 128 velocities (127 at the top). Selects, moves, resizes,
// nudges and deletes zones and takes sample files by double click or drop.
// Changes only zone ranges and the current group's editor selection, and
// reports through the CUIListener.
class CMapping : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    static constexpr juce::uint32 borderColour = 0xFF000000;
    static constexpr juce::uint32 backgroundColour = 0xFFD3D3D3;
    static constexpr juce::uint32 blackKeyColour = 0x1A808080;
    static constexpr juce::uint32 gridColour = 0xFF808080;
    static constexpr juce::uint32 zoneFill = 0x993875D7;
    static constexpr juce::uint32 zoneOutline = 0xFF000080;
    static constexpr juce::uint32 selectedZoneFill = 0x99000080;
    static constexpr juce::uint32 selectedZoneOutline = 0xFFFFFFFF;
    static constexpr juce::uint32 zoneTextColour = 0xFFFFFFFF;
    static constexpr juce::uint32 rubberBandColour = 0xFF808080;
    static constexpr float kLabelFontHeight = 14.0f;
    static constexpr int kMinLabelWidth = 12;
    static constexpr int kEdgeSlop = 2;
    static constexpr int kMaxDirtyAreas = 32;

    enum DragMode
    {
        none = 0,
        lowKeyEdge = 1,
        highKeyEdge = 2,
        highVelocityEdge = 3,
        lowVelocityEdge = 4,
        move = 5
    };

    // A zone's ranges clamped to 0..127 in order: damaged files may store
    // anything, and the rectangle arithmetic must neither overflow nor loop.
    struct Cells
    {
        int keyLow, keyHigh, velLow, velHigh;
    };
    static Cells cellsOf(const SampleZone& zone);

    CMapping(MInstrument* instrument, CUIListener* listener);

    // Geometry (public for the views that line up with it and for tests).
    juce::Rectangle<int> zoneRectangle(const SampleZone& zone) const;
    int keyAt(float x) const;
    int velocityAt(float y) const;
    // The first zone of the current group (list order) whose cells hold the point.
    SampleZone* zoneAt(juce::Point<float> point) const;
    int edgeTest(juce::Point<float> point) const;
    int getDropKey() const { return dropKey; }
    // While a drag or an arrow press edits zones: which press or run of arrow
    // presses it belongs to (each counts up), so that the many notices of one
    // drag, or a run of presses on one selection, make one undo step. 0 otherwise.
    int dragEditGesture() const { return draggingEdit ? pressCount : 0; }
    // Arrow presses on the same selection this close together are one run.
    static constexpr juce::uint32 kNudgeRunMs = 1000;

    // The zones' ranges or the set of zones changed: repaints what that takes
    // (while a zone is dragged, only the area it left and the one it covers).
    void zonesChanged();

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

private:
    float keyWidth() const { return (float) getWidth() / 128.0f; }
    float velocityHeight() const { return (float) getHeight() / 128.0f; }
    SampleGroup* currentGroup() const;
    SampleZone* singleSelectedZone() const;
    bool editsRefused() const;
    SampleZone* selectAt(juce::Point<float> point, bool toggle);
    void dragZone(SampleZone& zone, juce::Point<float> point);
    void nudgeSelection(int keys, int velocities);
    void deleteSelection();
    // The grid and the zones are drawn into a layer that paint copies; a
    // repaint redraws only the areas of zones that changed since.
    struct DrawnZone
    {
        const SampleZone* zone;
        const void* source;
        juce::Rectangle<int> area;
        bool selected;
    };
    std::vector<DrawnZone> zonesToDraw() const;
    void updateLayer();
    void paintLayer(juce::Graphics& g, bool full);
    void drawZone(juce::Graphics& g, const SampleZone& zone, juce::Rectangle<int> area, bool selected);
    void setDropKey(int key);

    // A zone's label rendered once, turned, cropped to the text:
    // turned text is drawn glyph outline by glyph outline, far too slow for
    // thousands of zones at every repaint.
    struct Label
    {
        juce::String text;
        int width = 0, height = 0;
        juce::Image image;            // the text in its colour, turned
        juce::Rectangle<int> offset;  // where the image sits in the zone (empty: no text)
        juce::uint32 lastPaint = 0;
    };
    const Label& labelImage(const SampleZone& zone, juce::Rectangle<int> r);
    std::unordered_map<const SampleZone*, Label> labels;
    juce::uint32 paintCount = 0;
    juce::Image layer;
    std::vector<DrawnZone> drawn;
    const SampleGroup* layerGroup = nullptr;
    int layerDropKey = -1;
    bool draggingEdit = false;
    int pressCount = 0;
    // The zones the last arrow press moved and when (empty after a mouse press).
    std::vector<const SampleZone*> nudgedZones;
    juce::uint32 lastNudgeMs = 0;

    MInstrument* instrument;
    CUIListener* listener;
    int dragMode = none;
    bool rubberBanding = false;
    juce::Rectangle<int> rubberBand;
    int dropKey = -1;
    juce::Point<float> pressPoint;
    Cells dragOrigin {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CMapping)
};

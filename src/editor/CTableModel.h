#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CUIListener;
class MInstrument;
class SampleZone;

// The table view's model: one row per zone of the current group, in the
// group's order, with the root note and the key and velocity ranges edited in
// place. Writes the zone records and reports through the CUIListener.
class CTableModel : public juce::TableListBoxModel, public juce::Slider::Listener
{
public:
    enum Column
    {
        idColumn = 1,
        nameColumn,
        rootNoteColumn,
        keyRangeColumn,
        velocityRangeColumn
    };
    static constexpr int kRowHeight = 35;
    static constexpr int kMenuDeleteId = 1;
    static constexpr const char* kRowProperty = "row";
    static constexpr const char* kNoteSlider = "Note";
    static constexpr const char* kRangeSlider = "Range";
    static constexpr const char* kVelocitySlider = "Velocity";
    static constexpr const char* kDeleteItem = "Delete this sample";

    CTableModel(MInstrument* instrument, CUIListener* listener);

    // Gives the table its columns and looks and makes this its model.
    void attach(juce::TableListBox& table);

    // The zone of a row of the current group, or null.
    SampleZone* zoneAt(int row) const;

    // Re-reads the rows (after a group switch, an import, a deletion); the
    // next selection is handled even when it has the same row number.
    void reread();
    // Selects the row of the current group's single selected zone, or no
    // row, without reporting it back as a table selection.
    void showZoneSelection();

    // Replaceable for scripted runs: shows the row menu, answers the item id (0: dismissed).
    std::function<int(juce::PopupMenu&)> showMenu = [](juce::PopupMenu& menu) { return menu.show(); };

    // TableListBoxModel, in the framework's order.
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int column, bool selected,
                                             juce::Component* existing) override;
    void cellClicked(int row, int column, const juce::MouseEvent& e) override;
    void cellDoubleClicked(int row, int column, const juce::MouseEvent& e) override;
    void backgroundClicked(const juce::MouseEvent& e) override;
    juce::String getCellTooltip(int row, int column) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void listWasScrolled() override;

    void sliderValueChanged(juce::Slider* slider) override;

private:
    juce::Slider* rangeEditor(juce::Component* existing, const char* name);

    MInstrument* instrument;
    CUIListener* listener;
    juce::TableListBox* table = nullptr;
    int lastSelectedRow = -1;
    bool selectingFromCode = false;
};

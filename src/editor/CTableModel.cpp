/*
 * Presents the current group's zones as a table, one row each, and writes edits of the root note
 * and the key and velocity ranges straight into the zone records. The framework calls the model
 * methods, and each looks up the row's zone afresh through zoneAt, so a row without a zone draws
 * nothing and edits nothing. Editor sliders are reused across rows, so each carries its row in a
 * component property, and its name says which field it writes. lastSelectedRow and
 * selectingFromCode keep code-driven and repeated selections from being reported back to the
 * listener.
 */
#include "CTableModel.h"

#include "CUIListener.h"
#include "editor/properties/CRangeSlider.h"
#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

namespace
{
constexpr int kOutline = 1;
constexpr int kHorizontalScrollStep = 20;
constexpr int kVerticalScrollStep = 35;
constexpr juce::uint32 kTableBackground = 0xFF808080;
constexpr juce::uint32 kSelectedRow = 0xFF3875D7;
constexpr juce::uint32 kEvenRow = 0xFFFFFFFF;
constexpr juce::uint32 kOddRow = 0xFFEDF3FE;
constexpr juce::uint32 kGridLine = 0x33000000;
constexpr juce::uint32 kSelectedText = 0xFFFFFFFF;
constexpr juce::uint32 kText = 0xFF000000;
constexpr juce::uint32 kNoteThumb = 0xFFFF0000;
constexpr float kFontHeight = 16.0f;
constexpr int kNoteTextBoxWidth = 30;
constexpr int kTextBoxHeight = 20;
constexpr int kPopupMs = 2000;

// One header column: its id, its title, and its starting, smallest and largest width in pixels.
struct ColumnSpec
{
    int id;
    const char* title;
    int width, minimum, maximum;
};
constexpr ColumnSpec kColumns[] = {
    { CTableModel::idColumn, "ID", 30, 30, 100 },
    { CTableModel::nameColumn, "Sample Name", 200, 50, 500 },
    { CTableModel::rootNoteColumn, "Root Note", 200, 50, 400 },
    { CTableModel::keyRangeColumn, "Key Range", 200, 50, 400 },
    { CTableModel::velocityRangeColumn, "Velocity Range", 200, 50, 400 },
};

// The editors' text boxes follow the row's text colour: the framework's
// default light text would vanish on the white rows.
void showTextLike(juce::Slider& slider, bool selected)
{
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colour(selected ? kSelectedText : kText));
}

int rowOf(const juce::Component& editor)
{
    // Answers -1 for an editor that was never given a row.
    return (int) editor.getProperties().getWithDefault(CTableModel::kRowProperty, -1);
}
} // namespace

CTableModel::CTableModel(MInstrument* i, CUIListener* l) : instrument(i), listener(l)
{
}

void CTableModel::attach(juce::TableListBox& t)
{
    table = &t;
    t.setModel(this);
    t.setOutlineThickness(kOutline);
    t.setRowHeight(kRowHeight);
    t.getViewport()->setSingleStepSizes(kHorizontalScrollStep, kVerticalScrollStep);
    t.setColour(juce::ListBox::backgroundColourId, juce::Colour(kTableBackground));
    auto& header = t.getHeader();
    // Cleared first, so attaching the same table again does not add the columns twice.
    header.removeAllColumns();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                      | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;
    for (const ColumnSpec& c : kColumns)
        header.addColumn(c.title, c.id, c.width, c.minimum, c.maximum, flags);
    header.setPopupMenuActive(true);
    t.setAutoSizeMenuOptionShown(false);
}

SampleZone* CTableModel::zoneAt(int row) const
{
    SampleGroup* group = instrument != nullptr ? instrument->getCurrentGroup() : nullptr;
    return group != nullptr ? group->zoneAt(row) : nullptr;
}

void CTableModel::reread()
{
    lastSelectedRow = -1;
    if (table != nullptr)
    {
        table->updateContent();
        table->repaint();
    }
}

void CTableModel::showZoneSelection()
{
    if (table == nullptr)
        return;
    SampleGroup* group = instrument->getCurrentGroup();
    const int row = group != nullptr ? group->singleSelectionIndex() : -1;
    // The table's selection callback sees this flag and ignores the change made here.
    const juce::ScopedValueSetter<bool> quiet(selectingFromCode, true);
    if (row >= 0)
        table->selectRow(row);
    else
        table->deselectAllRows();
    // Remembered, so a later click on the same row is not reported as new.
    lastSelectedRow = row;
}

int CTableModel::getNumRows()
{
    SampleGroup* group = instrument != nullptr ? instrument->getCurrentGroup() : nullptr;
    return group != nullptr ? group->zoneCount() : 0;
}

void CTableModel::paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    // Row 0 counts as even and the rows alternate between the two colours; a selected row uses its
    // own colour instead.
    g.fillAll(juce::Colour(selected ? kSelectedRow : (row % 2 == 0 ? kEvenRow : kOddRow)));
    g.setColour(juce::Colour(kGridLine));
    g.fillRect(0, height - 1, width, 1);
}

void CTableModel::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    SampleZone* zone = zoneAt(row);
    if (zone == nullptr)
        return;
    g.setColour(juce::Colour(selected ? kSelectedText : kText));
    g.setFont(kFontHeight);
    // Numbers are shown from 1, so row 0 reads "1".
    if (column == idColumn)
        g.drawText(juce::String(row + 1), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    else if (column == nameColumn && zone->source() != nullptr)
        g.drawText(juce::String::fromUTF8(zone->source()->fileName().c_str()), 5, 0, width - 5, height,
                   juce::Justification::centredLeft, true);
    // The root note and range columns get only this right-hand grid line; their sliders show the
    // values.
    g.setColour(juce::Colour(kGridLine));
    g.fillRect(width - 1, 0, 1, height);
}

juce::Slider* CTableModel::rangeEditor(juce::Component* existing, const char* name)
{
    // A cell that already holds a range slider keeps it, together with its name and listener; only
    // a new slider is set up here.
    if (auto* slider = dynamic_cast<CRangeSlider*>(existing))
        return slider;
    auto* slider = new CRangeSlider();
    slider->setName(name);
    slider->setRange(0, 127, 1);
    slider->setPopupDisplayEnabled(true, true, nullptr, kPopupMs);
    slider->addListener(this);
    return slider;
}

juce::Component* CTableModel::refreshComponentForCell(int row, int column, bool selected,
                                                      juce::Component* existing)
{
    SampleZone* zone = zoneAt(row);
    if (zone == nullptr || column == idColumn || column == nameColumn)
        return nullptr; // the framework deletes an editor it no longer gets back
    const ZoneParams& p = zone->params;
    if (column == rootNoteColumn)
    {
        auto* slider = dynamic_cast<juce::Slider*>(existing);
        if (slider == nullptr)
        {
            slider = new juce::Slider(kNoteSlider);
            slider->setSliderStyle(juce::Slider::LinearHorizontal);
            slider->setRange(0, 127, 1);
            slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, kNoteTextBoxWidth, kTextBoxHeight);
            slider->setColour(juce::Slider::thumbColourId, juce::Colour(kNoteThumb));
            slider->setVelocityBasedMode(true);
            slider->addListener(this);
        }
        // Set on every refresh because the framework hands the same editor to other rows as the
        // table scrolls, and sliderValueChanged finds the zone through this property.
        slider->getProperties().set(kRowProperty, row);
        showTextLike(*slider, selected);
        // Set without notification, so showing a value neither writes it back nor reports an edit.
        slider->setValue(p.rootNote, juce::dontSendNotification);
        return slider;
    }
    const bool keys = column == keyRangeColumn;
    // The cast holds because rangeEditor returns either the existing CRangeSlider or a new one.
    auto* slider = static_cast<CRangeSlider*>(rangeEditor(existing, keys ? kRangeSlider : kVelocitySlider));
    slider->getProperties().set(kRowProperty, row);
    showTextLike(*slider, selected);
    // Both at once: setting the high value first would be clamped by a higher
    // low value left from the row this editor showed before.
    if (keys)
        slider->showRange(p.keyLow, p.keyHigh);
    else
        slider->showRange(p.velLow, p.velHigh);
    return slider;
}

void CTableModel::sliderValueChanged(juce::Slider* slider)
{
    SampleZone* zone = zoneAt(rowOf(*slider));
    if (zone == nullptr)
        return;
    ZoneParams& p = zone->params;
    // A slider with none of the three names changes nothing and reports nothing.
    const juce::String name = slider->getName();
    if (name == kNoteSlider)
        p.rootNote = (int) slider->getValue();
    else if (name == kRangeSlider)
    {
        p.keyLow = (int) slider->getMinValue();
        p.keyHigh = (int) slider->getMaxValue();
        slider->updateText();
    }
    else if (name == kVelocitySlider)
    {
        p.velLow = (int) slider->getMinValue();
        p.velHigh = (int) slider->getMaxValue();
        slider->updateText();
    }
    else
        return;
    // Every handled change, the root note included, is reported as a range change.
    listener->zonesEdited(true);
}

void CTableModel::cellClicked(int row, int, const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        return;
    juce::PopupMenu menu;
    menu.addItem(kMenuDeleteId, kDeleteItem);
    // The menu blocks until it closes. The zone is looked up only afterwards, so if the row no
    // longer has a zone, picking the item deletes nothing.
    if (showMenu(menu) == kMenuDeleteId)
        if (SampleZone* zone = zoneAt(row))
            listener->deleteSample(zone, true);
}

void CTableModel::cellDoubleClicked(int row, int, const juce::MouseEvent&)
{
    // A double click on any cell asks to delete its zone, with confirmation.
    if (SampleZone* zone = zoneAt(row))
        listener->deleteSample(zone, true);
}

void CTableModel::backgroundClicked(const juce::MouseEvent& e)
{
    // Only a double click on empty space starts an import; a single click there does nothing.
    if (e.getNumberOfClicks() >= 2)
        listener->addSamples(-1, {});
}

juce::String CTableModel::getCellTooltip(int row, int column)
{
    SampleZone* zone = zoneAt(row);
    // Only the name cell of a row with a source file has a tooltip: its full path.
    if (column != nameColumn || zone == nullptr || zone->source() == nullptr)
        return {};
    return juce::String::fromUTF8(zone->source()->path().c_str());
}

void CTableModel::selectedRowsChanged(int row)
{
    // Selections made by showZoneSelection and a repeat of the row already handled are not
    // reported again. reread resets the remembered row, so the first selection after it always
    // counts.
    if (selectingFromCode || row == lastSelectedRow)
        return;
    SampleGroup* group = instrument->getCurrentGroup();
    // When the row has no zone, the group's selection is left as it is, but the change is still
    // reported.
    if (SampleZone* zone = zoneAt(row); zone != nullptr && group != nullptr)
        group->selectOnly(zone);
    lastSelectedRow = row;
    listener->selectionChanged(true);
}

void CTableModel::deleteKeyPressed(int row)
{
    if (SampleZone* zone = zoneAt(row))
        listener->deleteSample(zone, true);
}

void CTableModel::listWasScrolled()
{
    // Updates the table content for the rows now in view.
    if (table != nullptr)
        table->updateContent();
}

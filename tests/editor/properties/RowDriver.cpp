/*
 * Drives property rows the way a user would, through the widgets inside them, so that the rows'
 * own listeners fire. typeInto and dragTo are the basic gestures. changeRow picks a change to fit
 * the row's dynamic type, runs it through those gestures or through direct widget calls, and
 * returns what it wrote so callers can compare it with the model. The order of the type checks
 * decides which change a row gets if it matches more than one type.
 */
#include "RowDriver.h"

#include "RowTestSupport.h"

#include <gtest/gtest.h>

namespace rowtest
{
void typeInto(juce::Label& label, const juce::String& text)
{
    label.showEditor();
    juce::TextEditor* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(text, false);
    // Passing false keeps the editor's contents, so the label takes the text as if Return had been
    // pressed and notifies its listeners.
    label.hideEditor(false);
}

void dragTo(juce::Slider& slider, double value)
{
    // The scope wraps the value change in drag-start and drag-end notifications, so rows that act
    // at the end of a gesture respond to it.
    const juce::Slider::ScopedDragNotification drag(slider);
    slider.setValue(value, juce::sendNotificationSync);
}

namespace
{
double otherValue(juce::Slider& slider)
{
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    // Picks a point 37% of the way along the range, or 61% if the first pick equals the current
    // value. It then rounds to the interval grid counted from the minimum; for example, a range of
    // 0 to 100 with interval 1 gives 37, or 61 when the value is already 37.
    double v = slider.snapValue(lo + 0.37 * (hi - lo), juce::Slider::notDragging);
    if (v == slider.getValue())
        v = slider.snapValue(lo + 0.61 * (hi - lo), juce::Slider::notDragging);
    const double interval = slider.getInterval();
    if (interval > 0.0)
        v = lo + std::round((v - lo) / interval) * interval;
    return v;
}
} // namespace

Change changeRow(juce::PropertyComponent& row)
{
    Change c;
    if (auto* text = dynamic_cast<CTextProperty*>(&row))
    {
        c.text = "Edited " + text->getName();
        typeInto(*propertyrows::childWidget<juce::Label>(*text), c.text);
    }
    else if (auto* note = dynamic_cast<CNoteProperty*>(&row))
    {
        // Switches between 77 and 78, so the new note always differs from the current one.
        c.value = note->getSlider().getValue() == 77.0 ? 78.0 : 77.0;
        note->getSlider().setValue(c.value, juce::sendNotificationSync);
    }
    else if (auto* range = dynamic_cast<CRangeProperty*>(&row))
    {
        juce::Slider& s = range->getSlider();
        // Sets a range from 3 to 9 keys above the slider's minimum.
        c.value = s.getMinimum() + 3.0;
        c.high = s.getMinimum() + 9.0;
        s.setMinAndMaxValues(c.value, c.high, juce::sendNotificationSync);
    }
    else if (auto* slider = dynamic_cast<CSliderRow*>(&row))
    {
        c.value = otherValue(slider->getSlider());
        dragTo(slider->getSlider(), c.value);
        // The value is read back from the slider so that any snapping or clamping shows up in what
        // is reported.
        c.value = slider->getSlider().getValue();
    }
    else if (auto* choice = dynamic_cast<CChoiceProperty*>(&row))
    {
        juce::ComboBox& box = choice->getComboBox();
        const int last = box.getNumItems() - 1;
        // Combo item ids are the index plus one. The change picks the last item unless the last is
        // already selected, in which case it picks the first.
        c.value = box.getSelectedId() - 1 == last ? 0 : last;
        box.setSelectedId((int) c.value + 1, juce::sendNotificationSync);
    }
    else if (auto* toggle = dynamic_cast<CBooleanProperty*>(&row))
    {
        c.value = toggle->getState() ? 0.0 : 1.0;
        toggle->getButton().triggerClick();
        // The toggle's change is applied asynchronously, so the loop is pumped before the caller
        // reads the model.
        pump(30);
    }
    else
    {
        ADD_FAILURE() << "no generic change for row " << row.getName();
    }
    return c;
}
} // namespace rowtest

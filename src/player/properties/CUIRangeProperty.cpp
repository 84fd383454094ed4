/*
 * A two-thumb slider row for a keyboard's key range or a level meter's range. refresh shows the
 * control's current range. Each slider change goes to applyRange. applyRange restores the old
 * display when a range is refused; otherwise it applies the range, stores "low,high" as the range
 * property and reports the edit. The start and end of a drag bracket a gesture id, so the drag's
 * many changes form one undo step.
 */
#include "player/properties/CUIRangeProperty.h"

#include "player/CPlayerKeyboard.h"
#include "player/RLevelMeter.h"
#include "player/properties/GUIRowSupport.h"

CUIRangeProperty::CUIRangeProperty(const juce::String& name, juce::Component& c, int minimum, int maximum,
                                   CGUIEditorListener& l)
    : juce::PropertyComponent(name, kRowHeight), control(c), listener(l)
{
    slider.setRange(minimum, maximum, 1.0);
    // Shows the value in a bubble while dragging and on hover, with a kBubbleMs hover timeout.
    slider.setPopupDisplayEnabled(true, true, nullptr, kBubbleMs);
    slider.addListener(this);
    addAndMakeVisible(slider);
    refresh();
}

CUIRangeProperty::~CUIRangeProperty()
{
    slider.removeListener(this);
}

void CUIRangeProperty::resized()
{
    slider.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

void CUIRangeProperty::refresh()
{
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&control))
        slider.showRange(keyboard->getRangeStart(), keyboard->getRangeEnd());
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
        slider.showRange(meter->getLowest(), meter->getHighest());
}

void CUIRangeProperty::sliderDragStarted(juce::Slider*)
{
    dragGesture = designedit::newGesture();
}

void CUIRangeProperty::sliderDragEnded(juce::Slider*)
{
    // Reset to 0 so later changes do not join the finished drag's gesture.
    dragGesture = 0;
}

void CUIRangeProperty::sliderValueChanged(juce::Slider*)
{
    applyRange(juce::roundToInt(slider.getMinValue()), juce::roundToInt(slider.getMaxValue()));
}

void CUIRangeProperty::applyRange(int low, int high)
{
    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&control))
    {
        // A range without a white key is refused and the row shows the old one.
        if (!keyboard->setKeyRange(low, high))
        {
            refresh();
            return;
        }
    }
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
    {
        // A meter needs low strictly below high, so 10,10 is refused.
        if (low >= high)
        {
            refresh();
            return;
        }
        meter->setLowest((float) low);
        meter->setHighest((float) high);
        meter->repaint();
    }
    // Stored as text: low 36 and high 96 give "36,96".
    guirow::set(control, layout::PropertyId::range, juce::String(low) + "," + juce::String(high));
    listener.designEdited({ getName(), this, dragGesture });
}

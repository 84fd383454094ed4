#pragma once

#include "editor/properties/CRangeSlider.h"
#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A keyboard's key range or a meter's dB range. Property 4 ("low,high").
class CUIRangeProperty : public juce::PropertyComponent, private juce::Slider::Listener
{
public:
    static constexpr int kRowHeight = 35;
    static constexpr int kBubbleMs = 2000;

    CUIRangeProperty(const juce::String& name, juce::Component& control, int minimum, int maximum,
                     CGUIEditorListener& listener);
    ~CUIRangeProperty() override;

    void refresh() override;
    void resized() override;
    // Applies a range as a finished drag would.
    void applyRange(int low, int high);

    CRangeSlider& getSlider() { return slider; }

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    juce::Component& control;
    CGUIEditorListener& listener;
    CRangeSlider slider;
    // The changes of one drag make one undo step.
    int dragGesture = 0;
};

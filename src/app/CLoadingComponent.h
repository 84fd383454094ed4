#pragma once

#include "app/CSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Please wait..." overlay that covers the editor while a file job runs:
// a spinner, a text line and a progress bar (-1 animates endlessly).
class CLoadingComponent : public juce::Component
{
public:
    CLoadingComponent();

    void setText(const juce::String& text);
    void setProgress(double value);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    const CSpinner& getSpinner() const { return spinner; }
    const juce::Label& getLabel() const { return label; }
    const juce::ProgressBar& getProgressBar() const { return progressBar; }
    double getProgress() const { return progress; }

private:
    double progress = -1.0;
    CSpinner spinner;
    juce::Label label;
    juce::ProgressBar progressBar { progress };
};

/*
 * Shows a spinner, a text line and a progress bar stacked in the middle of a grey fill.
 * setProgress writes the double that the bar is bound to, and changes in visibility are passed on
 * to the spinner.
 */
#include "app/CLoadingComponent.h"

#include "app/AppInfo.h"

CLoadingComponent::CLoadingComponent()
{
    label.setText("Please wait...", juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(spinner);
    addAndMakeVisible(label);
    addAndMakeVisible(progressBar);
}

void CLoadingComponent::setText(const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
}

void CLoadingComponent::setProgress(double value)
{
    // The bar polls the bound value on its own timer.
    progress = value;
}

void CLoadingComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(appinfo::kBackgroundColour));
}

void CLoadingComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // For a 400×300 area the spinner sits at (175, 87), the label spans y 147 to 197, and the bar
    // starts at y 207, x 50, and is 300 wide.
    spinner.setBounds((w - 50) / 2, (h - 125) / 2, 50, 50);
    label.setBounds(0, spinner.getBottom() + 10, w, 50);
    progressBar.setBounds(50, label.getBottom() + 10, w - 100, 25);
}

void CLoadingComponent::visibilityChanged()
{
    // The spinner's own visibility does not change with ours.
    spinner.updateRunning();
}

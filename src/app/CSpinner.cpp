/*
 * Draws a faint ring of kPetals petals and lets a child component draw one darker head petal over
 * it; a timer moves the head on each tick while the spinner is showing, and visibility or parent
 * changes start or stop that timer.
 */
#include "app/CSpinner.h"

namespace
{
const juce::Colour kPetalColour(0xFF555555);
}

CSpinner::CSpinner()
{
    addAndMakeVisible(progressPetal);
}

CSpinner::~CSpinner()
{
    stopTimer();
}

float CSpinner::petalAngle(int index)
{
    // Each index is 0.0833 of a turn, so index 3 gives about 1.57 rad, the petal at three o'clock.
    return (float) index * 0.0833f * juce::MathConstants<float>::twoPi;
}

juce::Path CSpinner::petal(float angle, float w, float h)
{
    // For a 44 x 44 spinner a petal is 4 wide and about 11.6 long, with fully rounded ends.
    const float barWidth = w / 11.0f;
    const float barHeight = h / 3.8f;
    juce::Path p;
    // Upright at the top of the ring, then turned about the centre.
    p.addRoundedRectangle(w * 0.5f - barWidth * 0.5f, 0.0f, barWidth, barHeight, barWidth * 0.5f);
    p.applyTransform(juce::AffineTransform::rotation(angle, w * 0.5f, h * 0.5f));
    return p;
}

void CSpinner::paint(juce::Graphics& g)
{
    g.setColour(kPetalColour.withAlpha((juce::uint8) 0x4C));
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    for (int i = 0; i < kPetals; ++i)
        g.fillPath(petal(petalAngle(i), w, h));
}

void CSpinner::ProgressPetal::paint(juce::Graphics& g)
{
    g.setColour(kPetalColour.withAlpha((juce::uint8) 0xCC));
    g.fillPath(petal(petalAngle(spinner.head), (float) getWidth(), (float) getHeight()));
}

void CSpinner::resized()
{
    progressPetal.setBounds(getLocalBounds());
}

void CSpinner::visibilityChanged()
{
    updateRunning();
}

void CSpinner::parentHierarchyChanged()
{
    updateRunning();
}

void CSpinner::updateRunning()
{
    // Hidden directly or through a parent: no reason to keep waking up.
    if (isShowing())
        startTimer(kIntervalMs);
    else
        stopTimer();
}

void CSpinner::timerCallback()
{
    if (!isShowing())
        return stopTimer();
    // Cycles 1, 2, ..., 12 and then back to 1.
    head = head >= kPetals ? 1 : head + 1;
    progressPetal.repaint();
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A ring of twelve petals with a highlight that circles it every 75 ms while
// the spinner is showing.
class CSpinner : public juce::Component, private juce::Timer
{
public:
    static constexpr int kPetals = 12;
    static constexpr int kIntervalMs = 75;

    CSpinner();
    ~CSpinner() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // 1 .. kPetals: the petal drawn highlighted.
    // Starts or stops the timer by whether the spinner is showing; owners call
    // it when they show or hide themselves.
    void updateRunning();

    int headIndex() const { return head; }
    bool isSpinning() const { return isTimerRunning(); }

    // The outline of petal i (at angle i x 0.0833 x 2 pi) for a spinner of w x h.
    static juce::Path petal(float angle, float w, float h);
    static float petalAngle(int index);

private:
    // Draws the head petal once more, darker, over the ring.
    class ProgressPetal : public juce::Component
    {
    public:
        explicit ProgressPetal(const CSpinner& owner) : spinner(owner) { setInterceptsMouseClicks(false, false); }
        void paint(juce::Graphics& g) override;

    private:
        const CSpinner& spinner;
    };

    void timerCallback() override;

    ProgressPetal progressPetal { *this };
    int head = 1;
};

/*
 * Maps a component to its layout kind by testing its class with dynamic_cast, trying narrower
 * classes before broader ones: RVUMeter before RLevelMeter, and ImageButton before Button. The
 * first match wins. A component matching none of the tests gives no kind.
 */
#include "player/PlayerControlKind.h"

#include "player/CKnob.h"
#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RVUMeter.h"

std::optional<layout::ControlKind> playerControlKind(const juce::Component& c)
{
    using layout::ControlKind;
    // Most derived classes first.
    if (dynamic_cast<const CKnob*>(&c) != nullptr)
        return ControlKind::filmStripKnob;
    // Any other Slider counts as a drawn knob, including the rotary slider that createControl
    // builds for that kind.
    if (dynamic_cast<const juce::Slider*>(&c) != nullptr)
        return ControlKind::drawnKnob;
    if (dynamic_cast<const RFader*>(&c) != nullptr)
        return ControlKind::fader;
    // RVUMeter derives from RLevelMeter, so it has to be tested first or it would read as a level
    // meter.
    if (dynamic_cast<const RVUMeter*>(&c) != nullptr)
        return ControlKind::vuMeter;
    if (dynamic_cast<const RLevelMeter*>(&c) != nullptr)
        return ControlKind::levelMeter;
    if (dynamic_cast<const CPlayerKeyboard*>(&c) != nullptr)
        return ControlKind::keyboard;
    if (dynamic_cast<const juce::ImageButton*>(&c) != nullptr)
        return ControlKind::imageButton;
    // TextButton and any other Button that is not an ImageButton.
    if (dynamic_cast<const juce::Button*>(&c) != nullptr)
        return ControlKind::textButton;
    if (dynamic_cast<const juce::Label*>(&c) != nullptr)
        return ControlKind::label;
    if (dynamic_cast<const juce::ComboBox*>(&c) != nullptr)
        return ControlKind::combo;
    return std::nullopt;
}

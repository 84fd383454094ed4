/*
 * Maps the editor's "Add Component" menu ids to menu texts, to layout control kinds and to newly
 * made controls. create builds each control in the state the layout reader would give it. It
 * stores as component properties the values the reader cannot recover from the component itself.
 * It then sizes the control: faders and meters get their fixed or image size, and every other kind
 * gets a default square. menuText, kindFor and create each cover the same ten ids.
 */
#include "player/editor/NewPlayerControl.h"

#include "player/BuiltInImages.h"
#include "player/CKnob.h"
#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RVUMeter.h"
#include "player/layout/PlayerLayout.h"

using namespace layout;

namespace newcontrol
{
const char* menuText(MenuId id)
{
    switch (id)
    {
    case drawnKnob: return "Knob";
    case filmStripKnob: return "Custom Knob";
    case fader: return "Fader";
    case textButton: return "Button";
    case imageButton: return "Image Button";
    case label: return "Label";
    case keyboard: return "Keyboard";
    case combo: return "Combo Box";
    case levelMeter: return "Level Meter";
    case vuMeter: return "VU Meter";
    }
    // A MenuId can hold any int; ids outside the enum get an empty text.
    return "";
}

ControlKind kindFor(MenuId id)
{
    switch (id)
    {
    case drawnKnob: return ControlKind::drawnKnob;
    case filmStripKnob: return ControlKind::filmStripKnob;
    case fader: return ControlKind::fader;
    case textButton: return ControlKind::textButton;
    case imageButton: return ControlKind::imageButton;
    case label: return ControlKind::label;
    case keyboard: return ControlKind::keyboard;
    case combo: return ControlKind::combo;
    case levelMeter: return ControlKind::levelMeter;
    case vuMeter: return ControlKind::vuMeter;
    }
    // Fallback for ids outside the enum; create returns null for those instead.
    return ControlKind::label;
}

void setButtonStrip(juce::ImageButton& button, const juce::Image& strip)
{
    // Left half is the normal image and right half the pressed one; the 34-pixel built-in strip
    // gives halves 17 wide. An odd width drops the last column from both.
    const int half = strip.getWidth() / 2;
    const juce::Image normal = strip.getClippedImage({ 0, 0, half, strip.getHeight() });
    const juce::Image down = strip.getClippedImage({ half, 0, half, strip.getHeight() });
    const juce::Colour none = juce::Colours::transparentBlack;
    // No hover image. Images rescale with the button and keep their proportions, and the button is
    // not resized to fit them.
    button.setImages(false, true, true, normal, 1.0f, none, juce::Image(), 1.0f, none, down, 1.0f, none);
}

std::unique_ptr<juce::Component> create(MenuId id, juce::MidiKeyboardState& keyboardState)
{
    std::unique_ptr<juce::Component> made;
    // Texts and options the reader would not restore by itself are stored
    // as properties too, so the control reads back as it was added.
    auto setProperty = [&](PropertyId p, const juce::var& v) { made->getProperties().set(propertyKey(p), v); };
    switch (id)
    {
    case drawnKnob:
    {
        auto knob = std::make_unique<juce::Slider>("slider");
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        // Continuous from 0 to 1, since an interval of 0 means no snapping.
        knob->setRange(0.0, 1.0, 0.0);
        made = std::move(knob);
        break;
    }
    case filmStripKnob: made = std::make_unique<CKnob>(); break;
    case fader:
    {
        auto f = std::make_unique<RFader>();
        f->setThumbImage(builtinimages::faderThumb());
        f->setVertical(false);
        made = std::move(f);
        setProperty(PropertyId::option, true);
        // Faders and meters return early so that the default square size at the end does not
        // overwrite their own size.
        made->setSize(kFaderWidth, kFaderHeight);
        return made;
    }
    case textButton:
        made = std::make_unique<juce::TextButton>("button", "");
        static_cast<juce::TextButton*>(made.get())->setButtonText("button");
        setProperty(PropertyId::text, "button");
        break;
    case imageButton:
    {
        auto button = std::make_unique<juce::ImageButton>();
        setButtonStrip(*button, builtinimages::buttonStrip());
        made = std::move(button);
        setProperty(PropertyId::image, 0);
        break;
    }
    case label:
        made = std::make_unique<juce::Label>("label", "label");
        setProperty(PropertyId::text, "label");
        break;
    case keyboard:
    {
        auto k = std::make_unique<CPlayerKeyboard>(keyboardState);
        // The full MIDI note range.
        k->setKeyRange(0, 127);
        made = std::move(k);
        break;
    }
    case combo: made = std::make_unique<juce::ComboBox>(); break;
    case levelMeter:
    {
        const juce::Image image = builtinimages::meter();
        auto meter = std::make_unique<RLevelMeter>(image);
        meter->freeze();
        made = std::move(meter);
        // Action 1 in the meter list is "Output Channel 1".
        setProperty(PropertyId::action, 1);
        made->setSize(image.getWidth(), image.getHeight());
        return made;
    }
    case vuMeter:
    {
        const juce::Image image = builtinimages::vuStrip();
        auto meter = std::make_unique<RVUMeter>(image);
        meter->freeze();
        made = std::move(meter);
        setProperty(PropertyId::action, 1);
        // Square: one frame of the VU strip, whose vertically stacked frames are as tall as the
        // strip is wide.
        made->setSize(image.getWidth(), image.getWidth());
        return made;
    }
    // Unknown ids yield null before anything is sized.
    default: return nullptr;
    }
    made->setSize(kDefaultSide, kDefaultSide);
    return made;
}
} // namespace newcontrol

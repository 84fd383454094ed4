// CPlayerGUI: the controls the layout reader creates and how each layout
// attribute configures them.

#include "player/BuiltInImages.h"
#include "player/CKnob.h"
#include "player/CPlayerGUI.h"
#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RVUMeter.h"
#include "player/editor/NewPlayerControl.h"
#include "player/layout/ActionCatalogue.h"

using namespace layout;

namespace
{
void parseRange(const juce::String& text, int& low, int& high)
{
    low = text.upToFirstOccurrenceOf(",", false, false).getIntValue();
    high = text.fromFirstOccurrenceOf(",", false, false).getIntValue();
}

const juce::var* property(const LayoutControl& c, PropertyId id)
{
    return c.properties.getVarPointer(propertyKey(id));
}
} // namespace

std::unique_ptr<juce::Component> CPlayerGUI::createControl(const LayoutControl& c)
{
    const juce::var* imageProperty = property(c, PropertyId::image);
    // The image property is looked up only when the reader resolved it. Otherwise the control gets
    // an invalid image.
    const juce::Image image = c.imageResolved && imageProperty != nullptr ? findImage((int) *imageProperty) : juce::Image();
    // Image-drawing kinds use the embedded image when valid, else the built-in one. The film-strip
    // knob gets the image unchanged, valid or not.
    const auto orBuiltIn = [&](juce::Image (*builtIn)()) { return image.isValid() ? image : builtIn(); };

    switch (c.kind)
    {
    case ControlKind::label: return std::make_unique<juce::Label>();
    case ControlKind::textButton: return std::make_unique<juce::TextButton>();
    case ControlKind::imageButton:
    {
        auto button = std::make_unique<juce::ImageButton>();
        newcontrol::setButtonStrip(*button, orBuiltIn(builtinimages::buttonStrip));
        return button;
    }
    case ControlKind::drawnKnob:
    {
        auto knob = std::make_unique<juce::Slider>();
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob->setRange(0.0, 1.0, 0.0);
        return knob;
    }
    case ControlKind::filmStripKnob:
    {
        auto knob = std::make_unique<CKnob>();
        knob->setImage(image);
        return knob;
    }
    case ControlKind::combo:
    {
        auto combo = std::make_unique<juce::ComboBox>();
        const juce::var* action = property(c, PropertyId::action);
        // Items come from the action property, or action 0 when it is missing. IDs start at 1
        // because a ComboBox ID of 0 means no selection.
        const juce::StringArray items = comboItems(action != nullptr ? (int) *action : 0);
        for (int i = 0; i < items.size(); ++i)
            combo->addItem(items[i], i + 1);
        return combo;
    }
    // Every keyboard shares the GUI's one keyboardState, so a note held on one shows on all.
    case ControlKind::keyboard: return std::make_unique<CPlayerKeyboard>(keyboardState);
    case ControlKind::fader:
    {
        auto fader = std::make_unique<RFader>();
        fader->setThumbImage(orBuiltIn(builtinimages::faderThumb));
        return fader;
    }
    case ControlKind::levelMeter: return std::make_unique<RLevelMeter>(orBuiltIn(builtinimages::meter));
    case ControlKind::vuMeter: return std::make_unique<RVUMeter>(orBuiltIn(builtinimages::vuStrip));
    }
    // Reached only for a kind value outside the cases above. A plain label is returned then.
    return std::make_unique<juce::Label>();
}

// Sets bounds, then each property the component's class can use, with dynamic_casts choosing the
// target so that a property meant for another class is skipped. Ends by copying the whole property
// set into the component's own properties.
void CPlayerGUI::applyAttributes(juce::Component& component, const LayoutControl& c)
{
    component.setBounds(c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height);
    auto* label = dynamic_cast<juce::Label*>(&component);
    auto* button = dynamic_cast<juce::Button*>(&component);
    auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&component);
    auto* meter = dynamic_cast<RLevelMeter*>(&component);
    auto* fader = dynamic_cast<RFader*>(&component);

    if (label != nullptr)
    {
        const juce::var* justification = property(c, PropertyId::justification);
        // A missing justification gives Justification(0), with no flags set.
        label->setJustificationType(juce::Justification(justification != nullptr ? (int) *justification : 0));
        const juce::var* name = property(c, PropertyId::fontName);
        const juce::var* size = property(c, PropertyId::fontSize);
        label->setFont(juce::Font(name != nullptr ? name->toString() : juce::String(kDefaultFontName),
                                  size != nullptr ? (float) (double) *size : (float) kDefaultFontSize,
                                  juce::Font::plain));
    }
    if (const juce::var* range = property(c, PropertyId::range))
    {
        int low = 0, high = 0;
        // For example, "36,96" sets a keyboard's keys 36..96 or a level meter's range to -36..96
        // as given; a keyboard refuses anything outside 0..127.
        parseRange(range->toString(), low, high);
        // Ranges that would leave no key or divide by zero are ignored.
        if (keyboard != nullptr)
            keyboard->setKeyRange(low, high);
        else if (meter != nullptr)
            meter->setRange((float) low, (float) high);
    }
    for (const auto& colour : kColours)
        if (const juce::var* hex = c.properties.getVarPointer(colour.attribute))
            component.setColour(colour.colourId, juce::Colour((juce::uint32) hex->toString().getHexValue32()));
    if (const juce::var* text = property(c, PropertyId::text))
    {
        if (button != nullptr)
            button->setButtonText(text->toString());
        else if (label != nullptr)
            label->setText(text->toString(), juce::dontSendNotification);
    }
    if (const juce::var* option = property(c, PropertyId::option))
    {
        // One flag serves several classes: a clicked button toggles, keys show labels, a meter
        // uses alpha mode, or a fader lies horizontal (on means not vertical).
        const bool on = (bool) *option;
        if (button != nullptr)
            button->setClickingTogglesState(on);
        else if (keyboard != nullptr)
            keyboard->setShowLabels(on);
        else if (meter != nullptr)
            meter->setAlphaMode(on);
        else if (fader != nullptr)
            fader->setVertical(!on);
    }
    // A numeric action on a keyboard is its MIDI channel, clamped so that 0 becomes 1 and 20
    // becomes 16. String actions are skipped.
    if (const juce::var* action = property(c, PropertyId::action); action != nullptr && keyboard != nullptr
                                                                     && !action->isString())
        keyboard->setMidiChannel(juce::jlimit(1, 16, (int) *action));
    if (const juce::var* frames = property(c, PropertyId::frames))
    {
        // Only VU meters and film-strip knobs take a frame count. Other classes ignore it.
        if (auto* vu = dynamic_cast<RVUMeter*>(&component))
            vu->setFrames((int) *frames);
        else if (auto* knob = dynamic_cast<CKnob*>(&component))
            knob->setFrames((int) *frames);
    }
    // Added one by one: the component keeps its colours in the same set.
    for (const auto& property : c.properties)
        component.getProperties().set(property.name, property.value);
}

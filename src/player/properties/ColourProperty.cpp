/*
 * A colour row: its face paints the target's colour for colourId, and a press opens a pop-up
 * ColourSelector. Each selector change goes through takeColour to setValue. setValue sets the
 * colour on the target, stores it as hex text under the id plus 100 in the component's properties,
 * repaints, and calls onChange. Before opening the pop-up, mouseDown takes a new gesture id from
 * designedit.
 */
#include "player/properties/ColourProperty.h"

#include "player/properties/ColourPropEditorComponent.h"

#include "player/editor/DesignEdit.h"

#include <juce_gui_extra/juce_gui_extra.h>

ColourProperty::ColourProperty(const juce::String& name, juce::Component& t, int id,
                               std::function<void(const ColourProperty&)> changed)
    : juce::PropertyComponent(name, kRowHeight), target(t), colourId(id), onChange(std::move(changed))
{
    editor = std::make_unique<ColourPropEditorComponent>(*this);
    addAndMakeVisible(*editor);
    refresh();
}

juce::Colour ColourProperty::getValue() const
{
    return target.findColour(colourId);
}

void ColourProperty::setValue(juce::Colour colour)
{
    target.setColour(colourId, colour);
    // The key is the colour id plus 100, so id 5 is stored under "105".
    target.getProperties().set(juce::String(colourId + 100), juce::String::toHexString((int) colour.getARGB()));
    target.repaint();
    // onChange may be empty, in which case nothing further happens.
    if (onChange)
        onChange(*this);
}

void ColourProperty::startEditGesture()
{
    editGesture = designedit::newGesture();
}

void ColourProperty::refresh()
{
    // editor is created in the constructor before its first refresh, so it exists here.
    editor->refresh();
}

void ColourProperty::resized()
{
    editor->setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

ColourProperty::ColourPropEditorComponent::ColourPropEditorComponent(ColourProperty& o) : owner(o)
{
}

void ColourProperty::ColourPropEditorComponent::refresh()
{
    const juce::Colour now = owner.getValue();
    // Repaints only when the target's colour has changed.
    if (now != shown)
    {
        shown = now;
        repaint();
    }
}

void ColourProperty::ColourPropEditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kFrame));
    const auto area = getLocalBounds().reduced(kInset);
    // The colour is drawn over both checker shades, so translucency shows as a pattern.
    g.fillCheckerBoard(area.toFloat(), (float) kCheckerSize, (float) kCheckerSize,
                       juce::Colour(kChecker).overlaidWith(shown), juce::Colours::white.overlaidWith(shown));
    // The text colour contrasts with the colour over white, keeping the hex readable.
    g.setColour(juce::Colours::white.overlaidWith(shown).contrasting());
    g.setFont(juce::Font((float) getHeight() * kTextScale));
    g.drawFittedText(shown.toDisplayString(true), area, juce::Justification::centred, 1);
}

namespace
{
// The pop-up: a colour selector named "Colour" without swatches. It may
// outlive the row (the panel is rebuilt under it), so it holds it weakly.
class ColourSelectorComp : public juce::Component, private juce::ChangeListener
{
public:
    using Editor = ColourProperty::ColourPropEditorComponent;

    ColourSelectorComp(juce::Colour colour, Editor& e) : editor(&e)
    {
        selector.setName("Colour");
        // With no notification, setting the starting colour does not reach takeColour.
        selector.setCurrentColour(colour, juce::dontSendNotification);
        selector.addChangeListener(this);
        addAndMakeVisible(selector);
        setSize(ColourProperty::kSelectorWidth, ColourProperty::kSelectorHeight);
    }
    ~ColourSelectorComp() override { selector.removeChangeListener(this); }
    void resized() override { selector.setBounds(getLocalBounds()); }

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        if (editor != nullptr)
            editor->takeColour(selector.getCurrentColour());
    }

    juce::ColourSelector selector;
    // The SafePointer turns null when the face is deleted, so later selector changes are ignored.
    juce::Component::SafePointer<Editor> editor;
};
} // namespace

void ColourProperty::ColourPropEditorComponent::mouseDown(const juce::MouseEvent&)
{
    owner.startEditGesture();
    auto popup = std::make_unique<ColourSelectorComp>(shown, *this);
    // The call-out box takes ownership of the pop-up and points at this face's screen area.
    juce::CallOutBox::launchAsynchronously(std::move(popup), getScreenBounds(), nullptr);
}

void ColourProperty::ColourPropEditorComponent::takeColour(juce::Colour colour)
{
    // An unchanged colour is skipped, so no edit is reported for it.
    if (colour != owner.getValue())
    {
        owner.setValue(colour);
        refresh();
    }
}

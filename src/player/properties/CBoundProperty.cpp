/*
 * Edits a component's bounds as comma-separated text. In size mode it edits the player's width and
 * height; otherwise it edits a control's x, y, width and height. getText formats the target's
 * current bounds. setText parses the numbers with guirow::numbers, clamps them to the layout
 * limits and applies them. It then tells the listener that the player, the control and the design
 * changed.
 */
#include "player/properties/CBoundProperty.h"

#include "player/properties/GUIRowSupport.h"

using namespace layout;

CBoundProperty::CBoundProperty(const juce::String& name, juce::Component& t, CGUIEditorListener& l, bool size)
    : juce::TextPropertyComponent(name, 64, false), target(t), listener(l), sizeMode(size)
{
    setTooltip("position and size");
}

juce::String CBoundProperty::getText() const
{
    const auto b = target.getBounds();
    if (sizeMode)
        return juce::String(b.getWidth()) + ", " + juce::String(b.getHeight());
    return juce::String(b.getX()) + ", " + juce::String(b.getY()) + ", " + juce::String(b.getWidth()) + ", "
           + juce::String(b.getHeight());
}

void CBoundProperty::setText(const juce::String& text)
{
    // Limits the layout reader would apply anyway, so the preview shows
    // what a saved layout will read back as.
    if (sizeMode)
    {
        const auto n = guirow::numbers(text, 2);
        target.setSize(juce::jlimit(kMinPlayerSide, kMaxPlayerSide, n[0]),
                       juce::jlimit(kMinPlayerSide, kMaxPlayerSide, n[1]));
    }
    else
    {
        const auto n = guirow::numbers(text, 4);
        // Positions may be negative, down to -kMaxControlOffset; widths and heights are clamped
        // starting from zero.
        target.setBounds(juce::jlimit(-kMaxControlOffset, kMaxControlOffset, n[0]),
                         juce::jlimit(-kMaxControlOffset, kMaxControlOffset, n[1]),
                         juce::jlimit(0, kMaxControlSide, n[2]), juce::jlimit(0, kMaxControlSide, n[3]));
    }
    listener.playerChanged();
    listener.controlChanged();
    // A size edit is named with designedit::kChangeSize instead of the row's own name.
    listener.designEdited({ sizeMode ? designedit::kChangeSize : getName() });
}

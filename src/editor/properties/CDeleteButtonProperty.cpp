/*
 * A group sheet button that opens a popup menu asynchronously and passes the chosen item to the
 * listener, as removeGroup or shiftGroup. Because the listener rebuilds the panel, this row may
 * already be gone when the menu answers, or right after perform makes its call. The async callback
 * therefore checks a SafePointer, and perform copies its members first.
 */
#include "editor/properties/CDeleteButtonProperty.h"

#include "editor/properties/PropertyTargets.h"

CDeleteButtonProperty::CDeleteButtonProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                                             SampleGroup* g)
    : juce::ButtonPropertyComponent(label, false), listener(l), group(g)
{
    setTooltip(tooltip);
    refresh();
    propertyrows::shareTooltip(*this, tooltip);
}

juce::PopupMenu CDeleteButtonProperty::makeMenu()
{
    juce::PopupMenu menu;
    // Item ids are the MenuItem values, all non-zero, since 0 is the dismissed menu's answer.
    menu.addItem(remove, "Remove");
    menu.addItem(moveForward, "Move forward");
    menu.addItem(moveBackward, "Move backward");
    return menu;
}

void CDeleteButtonProperty::buttonClicked()
{
    const juce::Component::SafePointer<CDeleteButtonProperty> self(this);
    // The menu answers later, after this call returns; the row may be deleted by then, so the
    // callback checks it first.
    makeMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                             [self](int result)
                             {
                                 if (self != nullptr)
                                     self->perform(result);
                             });
}

void CDeleteButtonProperty::perform(int itemId)
{
    // Copies: the call below may delete this row.
    CUIListener& l = listener;
    SampleGroup* g = group;
    switch (itemId)
    {
        case remove: l.removeGroup(g); break;
        case moveForward: l.shiftGroup(g, true); break;
        case moveBackward: l.shiftGroup(g, false); break;
        // 0 (dismissed) and unknown ids do nothing.
        default: break;
    }
}

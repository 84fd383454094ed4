/*
 * Builds the action row of the property panel. The combo box is filled from the action catalogue
 * for the control's kind. `refresh` shows the action stored on the control without notifying
 * anyone, and a user's choice writes it back and then calls `onChange`. A group action first opens
 * a popup of group toggles. Its result is stored as mask text in the groups property before the
 * action id is set. One menu runner, replaceable process-wide, runs that popup.
 */
#include "player/CActionProperty.h"

#include "model/MInstrument.h"
#include "player/PlayerControlKind.h"
#include "player/layout/ActionCatalogue.h"
#include "player/layout/PlayerLayout.h"

using namespace layout;

namespace
{
constexpr const char* kTooltip = "what does this control do?";
constexpr const char* kNothing = "Nothing";
constexpr const char* kGroupMenuTitle = "Which group to control?";
constexpr const char* kUserSelectedGroup = "user selected group";
constexpr const char* kConfirm = "Confirm";
constexpr const char* kTooManyGroups = "Groups after the 64th cannot be controlled";
// Result ids of the toggles, which never close the menu themselves.
constexpr int kFirstToggleItem = 2000;

// A single runner is shared by every row. While it is empty, `askForGroups` shows the real popup
// menu.
CActionProperty::GroupMenuRunner& menuRunner()
{
    static CActionProperty::GroupMenuRunner runner;
    return runner;
}
} // namespace

CActionProperty::CActionProperty(const juce::String& name, juce::Component* c, MInstrument* inst)
    : juce::PropertyComponent(name, kRowHeight), control(c), instrument(inst)
{
    combo.setEditableText(true);
    combo.setTextWhenNothingSelected(kNothing);
    combo.setTooltip(kTooltip);
    // With no control, or a kind that has no action list, the combo has no items and accepts only
    // typed text.
    const auto kind = control != nullptr ? playerControlKind(*control) : std::nullopt;
    if (kind)
    {
        const char* section = "";
        for (const ActionEntry& entry : actionEntries(actionListFor(*kind)))
        {
            // A heading is added whenever an entry's section differs from the previous entry's
            // section. Starting from the empty string means leading entries with an empty section
            // get no heading.
            if (juce::String(entry.section) != section)
            {
                section = entry.section;
                combo.addSectionHeading(section);
            }
            combo.addItem(entry.text, entry.id);
        }
    }
    combo.addListener(this);
    addAndMakeVisible(combo);
    // `refresh` sets the text without notification, so building the row stores nothing on the
    // control.
    refresh();
}

CActionProperty::~CActionProperty()
{
    combo.removeListener(this);
}

void CActionProperty::setGroupMenuRunner(GroupMenuRunner runner)
{
    menuRunner() = std::move(runner);
}

void CActionProperty::refresh()
{
    const juce::var* action =
            control != nullptr ? control->getProperties().getVarPointer(propertyKey(PropertyId::action)) : nullptr;
    // A string is shown as typed text and a number selects the item with that id. Anything else,
    // including no property at all, clears the box.
    if (action != nullptr && action->isString())
        combo.setText(action->toString(), juce::dontSendNotification);
    else if (action != nullptr && (action->isInt() || action->isInt64() || action->isDouble()))
        combo.setSelectedId((int) *action, juce::dontSendNotification);
    else
        combo.setText({}, juce::dontSendNotification);
}

void CActionProperty::comboBoxChanged(juce::ComboBox*)
{
    if (control == nullptr)
        return;
    const int id = combo.getSelectedId();
    auto& properties = control->getProperties();
    // Id 0 means no list item is selected, which happens when the user typed text into the
    // editable box. An empty text stores nothing.
    if (id == 0)
    {
        // Text typed instead of a choice.
        const juce::String text = combo.getText();
        if (text.isNotEmpty())
        {
            properties.set(propertyKey(PropertyId::action), text);
            if (onChange)
                onChange();
        }
        return;
    }
    // The group menu runs modally before the action id is stored. Dismissing it still stores the
    // action but leaves the groups property as it was.
    if (isGroupAction(id))
        askForGroups();
    properties.set(propertyKey(PropertyId::action), id);
    if (onChange)
        onChange();
}

void CActionProperty::askForGroups()
{
    auto& properties = control->getProperties();
    const juce::var* stored = properties.getVarPointer(propertyKey(PropertyId::groups));
    // A missing or unparsable mask leaves every toggle off.
    const auto mask = stored != nullptr ? parseGroupMask(stored->toString()) : std::nullopt;
    const int groupCount = instrument != nullptr ? instrument->groupCount() : 0;
    // Only the first `kMaxTargetGroups` groups get a toggle. Bit i of the mask belongs to group i,
    // so mask 5 turns on groups 0 and 2.
    const int listed = std::min(groupCount, kMaxTargetGroups);

    // Toggles in the menu: clicking one switches it and keeps the menu open.
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    std::vector<juce::ToggleButton*> toggles;
    juce::PopupMenu menu;
    menu.addSectionHeader(kGroupMenuTitle);
    menu.addSeparator();
    // This item is ticked when the groups property is missing or empty, because an empty string is
    // how a user-selected group is stored.
    menu.addItem(kUserSelectedGroupItem, kUserSelectedGroup, true, stored == nullptr || stored->toString().isEmpty());
    menu.addSeparator();
    for (int i = 0; i < listed; ++i)
    {
        const juce::String name = juce::String::fromUTF8(instrument->groupAt(i)->name.c_str());
        auto button = std::make_unique<juce::ToggleButton>(name);
        button->setToggleState(mask && ((*mask >> i) & 1u) != 0, juce::dontSendNotification);
        // The toggles are owned by `buttons`, which outlives the modal menu run. Their result ids
        // start at 2000, clear of the Confirm and user-selected-group ids.
        menu.addCustomItem(kFirstToggleItem + i, *button, kToggleWidth, kToggleHeight, false, nullptr, name);
        toggles.push_back(button.get());
        buttons.push_back(std::move(button));
    }
    if (groupCount > kMaxTargetGroups)
        menu.addItem(kFirstToggleItem + kMaxTargetGroups, kTooManyGroups, false, false);
    menu.addItem(kConfirmItem, kConfirm);

    // A dismissed menu returns 0, which matches neither branch, so the groups property is left
    // unchanged.
    const int result = menuRunner() ? menuRunner()(menu, combo, toggles)
                                    : menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&combo));
    if (result == kUserSelectedGroupItem)
        properties.set(propertyKey(PropertyId::groups), juce::String());
    else if (result == kConfirmItem)
    {
        // The toggle states are read only on Confirm. Each ticked toggle i sets bit i, so ticking
        // toggles 1 and 3 stores mask 10.
        uint64_t chosen = 0;
        for (size_t i = 0; i < toggles.size(); ++i)
            if (toggles[i]->getToggleState())
                chosen |= (uint64_t) 1 << i;
        properties.set(propertyKey(PropertyId::groups), groupMaskText(chosen));
    }
}

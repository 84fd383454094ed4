/*
 * Shows the instrument's groups as tabs and turns tab clicks and right-click menu items into group
 * changes reported to the listener. A quiet flag, set through scoped setters, keeps tab moves made
 * by code from running currentTabChanged. A counter of handled tab changes lets a group move tell
 * whether that handler ran. Every edit first checks the instrument's busy flag and does nothing
 * while it is set.
 */
#include "editor/CTabbar.h"

#include "editor/CUIListener.h"
#include "model/MInstrument.h"

CTabbar::CTabbar(MInstrument* inst, CUIListener* l)
    : juce::TabbedButtonBar(TabsAtTop), instrument(inst), listener(l)
{
    // The owner is still being built: no current-tab handling yet.
    rebuildTabs(false);
}

juce::String CTabbar::tabText(const SampleGroup& group)
{
    // An empty name shows the fixed placeholder, so a tab never has blank text.
    return group.name.empty() ? juce::String(kUnnamedGroup) : juce::String::fromUTF8(group.name.c_str());
}

juce::Colour CTabbar::tabColourFor(const SampleGroup& group)
{
    // The flag, not selectedGroups: the audio thread changes that list.
    return juce::Colour(group.params.selected != 0 ? selectedTabColour : tabColour);
}

bool CTabbar::editsRefused() const
{
    return instrument->busy.load();
}

void CTabbar::setCurrentTabQuietly(int index)
{
    // The setter restores the previous value on exit, so this also works inside rebuildTabs' own
    // quiet scope.
    const juce::ScopedValueSetter<bool> silence(quiet, true);
    setCurrentTabIndex(index);
}

void CTabbar::rebuildTabs(bool reportChange)
{
    {
        // Clearing and adding move the framework's current tab by themselves;
        // that must not touch the current group.
        const juce::ScopedValueSetter<bool> silence(quiet, true);
        clearTabs();
        for (int i = 0; i < instrument->groupCount(); ++i)
        {
            const auto* group = instrument->groupAt(i);
            addTab(tabText(*group), tabColourFor(*group), -1);
        }
    }
    // Only this step may run currentTabChanged, and only when reportChange is true.
    if (reportChange)
        setCurrentTabIndex(instrument->currentGroupIndex());
    else
        setCurrentTabQuietly(instrument->currentGroupIndex());
}

void CTabbar::refreshTabs()
{
    // Bounded by both counts, so when the tab bar and the instrument disagree in size, only
    // indexes present in both are compared.
    const int n = std::min(getNumTabs(), instrument->groupCount());
    for (int i = 0; i < n; ++i)
    {
        const auto* group = instrument->groupAt(i);
        const auto text = tabText(*group);
        const auto colour = tabColourFor(*group);
        if (getTabBackgroundColour(i) != colour)
            setTabBackgroundColour(i, colour);
        if (getTabNames()[i] != text)
            setTabName(i, text);
    }
}

void CTabbar::currentTabChanged(int index, const juce::String&)
{
    if (quiet)
        return;
    if (editsRefused())
    {
        // A file job owns the instrument: the click is undone.
        setCurrentTabQuietly(instrument->currentGroupIndex());
        return;
    }
    // Counted before the group switch, so performMenuItem can see that this handler ran.
    ++tabChanges;
    instrument->setCurrentGroup(index);
    listener->groupChanged();
}

juce::PopupMenu CTabbar::menuForTab(int index) const
{
    const auto* group = instrument->groupAt(index);
    const bool selected = group != nullptr && group->params.selected != 0;
    juce::PopupMenu menu;
    menu.addItem(selectItem, selected ? "Deselect" : "Select");
    menu.addItem(deleteItem, "Delete");
    menu.addItem(moveForwardItem, "Move Forward");
    menu.addItem(moveBackwardItem, "Move Backward");
    return menu;
}

void CTabbar::popupMenuClickOnTab(int index, const juce::String&)
{
    // The menu is asynchronous, so the bar may be deleted before an item is picked; an item id of
    // 0 means the menu was dismissed.
    juce::Component::SafePointer<CTabbar> safe(this);
    menuForTab(index).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(getTabButton(index)),
                                    [safe, index](int itemId) {
                                        if (safe != nullptr && itemId != 0)
                                            safe->performMenuItem(index, itemId);
                                    });
}

void CTabbar::performMenuItem(int index, int itemId)
{
    if (editsRefused())
        return;
    auto* group = instrument->groupAt(index);
    switch (itemId)
    {
    case deleteItem:
        listener->removeGroup(group);
        break;
    case selectItem:
        if (group == nullptr)
            break;
        if (group->params.selected != 0)
            instrument->deselectGroup(group);
        else
            instrument->selectGroup(group);
        refreshTabs();
        break;
    case moveForwardItem:
    case moveBackwardItem:
    {
        // Forward means toward the first tab: moving tab 2 forward targets 1 and backward targets
        // 3, while moving tab 0 forward targets -1, which has no group.
        const int target = itemId == moveForwardItem ? index - 1 : index + 1;
        // Past either end nothing moves and the current group stays.
        if (group == nullptr || instrument->groupAt(target) == nullptr)
            break;
        const int changesBefore = tabChanges;
        instrument->moveGroup(index, target);
        // Rebuilding reports the current group's tab. Then the moved group's new tab is made
        // current, which normally switches the current group through currentTabChanged.
        rebuildTabs();
        setCurrentTabIndex(target);
        // The order changed even when the current tab's index did not: the
        // document must still count as changed.
        if (tabChanges == changesBefore)
            listener->groupChanged();
        break;
    }
    default:
        break;
    }
}

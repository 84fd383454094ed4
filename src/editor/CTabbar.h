#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CUIListener;
class MInstrument;
class SampleGroup;

// One tab per group of the instrument: the current tab is the current group;
// a right click on a tab offers selecting, deleting and moving its group.
class CTabbar : public juce::TabbedButtonBar
{
public:
    static constexpr juce::uint32 selectedTabColour = 0xFF87CEEB;
    static constexpr juce::uint32 tabColour = 0xFFD3D3D3;
    static constexpr const char* kUnnamedGroup = "<null>";

    enum MenuItem
    {
        deleteItem = 1,
        selectItem = 2,
        moveForwardItem = 3,
        moveBackwardItem = 4
    };

    CTabbar(MInstrument* instrument, CUIListener* listener);

    static juce::String tabText(const SampleGroup& group);
    static juce::Colour tabColourFor(const SampleGroup& group);

    // Tabs anew from the groups; keeps the current group and makes its tab
    // current. With reportChange false the current-tab handling does not run
    // (the instrument was replaced as a whole and the caller refreshes).
    void rebuildTabs(bool reportChange = true);
    // Names and colours from the groups, touching only tabs that changed.
    void refreshTabs();

    // The menu of tab `index`; what the right click shows.
    juce::PopupMenu menuForTab(int index) const;
    // Carries out a menu item on tab `index` (the menu's callback).
    void performMenuItem(int index, int itemId);

    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    void popupMenuClickOnTab(int tabIndex, const juce::String& tabName) override;

private:
    bool editsRefused() const;
    // Makes tab `index` current without the current-tab handling.
    void setCurrentTabQuietly(int index);

    MInstrument* instrument;
    CUIListener* listener;
    bool quiet = false;
    int tabChanges = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTabbar)
};

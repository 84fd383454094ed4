#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class MInstrument;

// The action row of the GUI property panel: a combo box with the actions of
// the control's kind. Choosing one stores its id in the control's property 2;
// for a group action a menu first asks which groups it addresses (property 9).
// Message thread.
class CActionProperty : public juce::PropertyComponent, private juce::ComboBox::Listener
{
public:
    CActionProperty(const juce::String& name, juce::Component* control, MInstrument* instrument);
    ~CActionProperty() override;

    void refresh() override;
    // Called after every change the row stores in the control.
    std::function<void()> onChange;

    // The group menu, run modally; returns its result. Tests replace it:
    // `toggles` are the menu's group switches, one per listed group.
    using GroupMenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component& target,
                                              const std::vector<juce::ToggleButton*>& toggles)>;
    static void setGroupMenuRunner(GroupMenuRunner runner);

    juce::ComboBox& getComboBox() { return combo; }

    static constexpr int kRowHeight = 25;
    static constexpr int kUserSelectedGroupItem = 1;
    static constexpr int kConfirmItem = 1024;
    static constexpr int kToggleWidth = 200;
    static constexpr int kToggleHeight = 30;

private:
    void comboBoxChanged(juce::ComboBox*) override;
    void askForGroups();

    juce::ComboBox combo;
    juce::Component* control;
    MInstrument* instrument;
};

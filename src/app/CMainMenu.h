#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One command of the menus, toolbar and keys.
struct CommandEntry
{
    int id;
    juce::String name;
    juce::String category;
    juce::KeyPress key; // invalid when the command has no default key
    bool separatorAfter;
    juce::String path {}; // recent-file commands: the file they open
};

// The command table, the command manager that holds it and the menu bar
// model built from it. Commands are registered in table order, so the menus
// appear as "File", "Edit", "Help" with their commands in that order.
class CMainMenu : public juce::MenuBarModel
{
public:
    // recentFiles: paths of the recent documents that still exist, newest first.
    CMainMenu(juce::ApplicationCommandTarget& target, const juce::StringArray& recentFiles);
    ~CMainMenu() override;

    // The fixed table, without recent-file commands, in registration order.
    static const std::vector<CommandEntry>& fixedCommands();
    // The fixed table with a command per recent file after "Preferences...".
    static std::vector<CommandEntry> buildCommands(const juce::StringArray& recentFiles);
    // Keys a command answers to besides its table key.
    static std::vector<juce::KeyPress> extraKeys(int commandId);
    // The name a recent-file command shows: the part after the last separator.
    static juce::String recentFileName(const juce::String& path);

    // Rebuilds the recent-file commands (the fixed ones stay as they are).
    void setRecentFiles(const juce::StringArray& recentFiles);

    const std::vector<CommandEntry>& getCommands() const { return entries; }
    const CommandEntry* find(int commandId) const;
    juce::ApplicationCommandManager& getCommandManager() { return commandManager; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

private:
    void registerCommands();

    std::vector<CommandEntry> entries;
    juce::ApplicationCommandManager commandManager;
};

/*
 * Builds the menu bar from a fixed command table and adds the recent files just after
 * "Preferences...". Each entry is registered with this object's own command manager in table
 * order, and the manager routes invocations to the target given at construction. Menu names are
 * the manager's categories, in the order they were first registered. getMenuForIndex lists the
 * commands of one category and adds separators as the entries mark them. setRecentFiles rebuilds
 * the entries, but registers them again only when something visible has changed.
 */
#include "app/CMainMenu.h"

#include "app/CommandIds.h"

#include <algorithm>

namespace
{
juce::KeyPress ctrl(int key, bool shift = false)
{
    // commandModifier means Cmd on macOS and Ctrl on other platforms.
    int flags = juce::ModifierKeys::commandModifier;
    if (shift)
        flags |= juce::ModifierKeys::shiftModifier;
    return juce::KeyPress(key, juce::ModifierKeys(flags), 0);
}

juce::KeyPress plain(int key)
{
    return juce::KeyPress(key);
}
} // namespace

const std::vector<CommandEntry>& CMainMenu::fixedCommands()
{
    using K = juce::KeyPress;
    // Built once, on the first call. Order within a category is menu order, and the last field
    // puts a separator after the item.
    static const std::vector<CommandEntry> table {
        { commands::newDocument, "New", "File", ctrl('n'), false },
        { commands::open, "Open...", "File", ctrl('o'), false },
        { commands::importExs, "Import EXS24 file ...", "File", ctrl('e'), false },
        { commands::importSfz, "Import SFZ...", "File", {}, false },
        { commands::exportSfz, "Export SFZ...", "File", {}, false },
        { commands::save, "Save", "File", ctrl('s'), false },
        { commands::saveAs, "Save As...", "File", ctrl('s', true), true },
        { commands::exportInstrument, "Export Instrument...", "File", plain(K::F5Key), false },
        { commands::generatePlugin, "Generate Plugin...", "File", plain(K::F8Key), true },
        { commands::preferences, "Preferences...", "File", ctrl(','), true },
        { commands::exitApp, "Exit", "File", {}, false },
        { commands::undo, "Undo", "Edit", ctrl('z'), false },
        { commands::redo, "Redo", "Edit", ctrl('z', true), true },
        { commands::addGroup, "Add Group", "Edit", plain(K::F2Key), false },
        { commands::addSamples, "Add Samples...", "Edit", plain(K::F3Key), true },
        { commands::toggleTableMapView, "Toggle Table/Map View", "Edit", plain(K::F4Key), true },
        { commands::playerGuiEditor, "Player GUI Editor ...", "Edit", plain(K::F7Key), false },
        { commands::about, "About Orvel Sampler...", "Help", {}, false },
        { commands::checkForUpdates, "Check For Updates...", "Help", {}, false },
        { commands::documentation, "Documentation...", "Help", plain(K::F1Key), false },
    };
    return table;
}

// Ctrl+Y is added beside the table's Ctrl+Shift+Z; every other command gets no extra key.
std::vector<juce::KeyPress> CMainMenu::extraKeys(int commandId)
{
    // Both redo keys users bring from other editors.
    if (commandId == commands::redo)
        return { ctrl('y') };
    return {};
}

// "C:\Songs\a.proj" and "/home/u/a.proj" both give "a.proj"; a path with no separator is returned
// whole.
juce::String CMainMenu::recentFileName(const juce::String& path)
{
    // Stored paths may come from either platform.
    return path.fromLastOccurrenceOf("\\", false, false).fromLastOccurrenceOf("/", false, false);
}

std::vector<CommandEntry> CMainMenu::buildCommands(const juce::StringArray& recentFiles)
{
    std::vector<CommandEntry> result;
    for (const auto& entry : fixedCommands())
    {
        result.push_back(entry);
        if (entry.id != commands::preferences)
            continue;
        // Three recent files get ids firstRecentFile to firstRecentFile + 2, the third one with a
        // separator after it, and each entry keeps its full path for opening.
        const int count = juce::jmin(recentFiles.size(), commands::kMaxRecentFiles);
        for (int i = 0; i < count; ++i)
            result.push_back({ commands::firstRecentFile + i, recentFileName(recentFiles[i]), "File", {},
                               i == count - 1, recentFiles[i] });
    }
    return result;
}

CMainMenu::CMainMenu(juce::ApplicationCommandTarget& target, const juce::StringArray& recentFiles)
    : entries(buildCommands(recentFiles))
{
    registerCommands();
    // Invoked commands, and their enabled state, are asked of this target.
    commandManager.setFirstCommandTarget(&target);
    // The menu bar model follows the manager, so changes in its commands reach the menus.
    setApplicationCommandManagerToWatch(&commandManager);
}

void CMainMenu::registerCommands()
{
    // Registered one by one rather than from the target's id range, which is
    // numeric and would put "Save" before "New".
    for (const auto& entry : entries)
    {
        juce::ApplicationCommandInfo info(entry.id);
        info.setInfo(entry.name, {}, entry.category, 0);
        // Commands with no key in the table, such as "Import SFZ...", get no default keypress.
        if (entry.key.isValid())
            info.addDefaultKeypress(entry.key.getKeyCode(), entry.key.getModifiers());
        for (const auto& key : extraKeys(entry.id))
            info.addDefaultKeypress(key.getKeyCode(), key.getModifiers());
        commandManager.registerCommand(info);
    }
}

void CMainMenu::setRecentFiles(const juce::StringArray& recentFiles)
{
    auto rebuilt = buildCommands(recentFiles);
    const auto same = [] (const CommandEntry& a, const CommandEntry& b) {
        return a.id == b.id && a.name == b.name && a.path == b.path && a.separatorAfter == b.separatorAfter;
    };
    // Comparing both ranges also catches a change in the number of entries; an unchanged list
    // returns early and skips re-registration.
    if (std::equal(rebuilt.begin(), rebuilt.end(), entries.begin(), entries.end(), same))
        return;
    entries = std::move(rebuilt);
    // Registration order is menu order, and the recent files sit before
    // "Exit": register everything again.
    commandManager.clearCommands();
    registerCommands();
    // Makes the menu bar ask for its menus again.
    menuItemsChanged();
}

CMainMenu::~CMainMenu()
{
    // Detaches from the manager before that member is destroyed.
    setApplicationCommandManagerToWatch(nullptr);
}

const CommandEntry* CMainMenu::find(int commandId) const
{
    for (const auto& entry : entries)
        if (entry.id == commandId)
            return &entry;
    // A linear search over the entries; an id that is not in them gives null.
    return nullptr;
}

juce::StringArray CMainMenu::getMenuBarNames()
{
    return commandManager.getCommandCategories();
}

juce::PopupMenu CMainMenu::getMenuForIndex(int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    for (const auto id : commandManager.getCommandsInCategory(menuName))
    {
        menu.addCommandItem(&commandManager, id);
        // The manager knows only the command, so the separator flag is taken from the matching
        // entry.
        if (const auto* entry = find(id); entry != nullptr && entry->separatorAfter)
            menu.addSeparator();
    }
    return menu;
}

void CMainMenu::menuItemSelected(int, int)
{
    // Command items invoke their commands through the command manager.
}

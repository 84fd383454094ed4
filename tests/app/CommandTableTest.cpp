/*
 * Checks the command table that the main menu builds. Recent files become commands placed between
 * Preferences and Exit, every id is unique and within the command range, the default key mappings
 * lead to their commands, and the window title is derived from a document path. RecordingTarget
 * stands in as the menu's command target, so the menu and its key mappings can be built without
 * the editor's main component.
 */
#include "app/AppTestSupport.h"

#include "app/CMainMenu.h"
#include "app/CommandIds.h"
#include "editor/CMainComponent.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A target that knows every command of the table and records what it performs.
class RecordingTarget : public juce::ApplicationCommandTarget
{
public:
    // With no next target, command lookup ends at this object.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // Claims every id from firstId to lastId inclusive, so any mapped key can find a target here.
    void getAllCommands(juce::Array<juce::CommandID>& ids) override
    {
        for (int id = commands::firstId; id <= commands::lastId; ++id)
            ids.add(id);
    }
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    // Records the command and reports it handled.
    bool perform(const InvocationInfo& info) override
    {
        performed.push_back(info.commandID);
        return true;
    }
    std::vector<int> performed;
};
} // namespace

TEST(CommandTable, RecentFilesBecomeCommandsAfterPreferences)
{
    struct Case
    {
        juce::StringArray files;
        juce::StringArray expectedNames;
    };
    // The cases cover no recent files, names taken from both backslash and slash paths, and four
    // files of which only the first three become commands.
    const Case cases[] = {
        { {}, {} },
        { { "C:\\Users\\ann\\Piano.qv2", "/home/ann/Strings.qv2" }, { "Piano.qv2", "Strings.qv2" } },
        { { "/a/1.qv2", "/a/2.qv2", "/a/3.qv2", "/a/4.qv2" }, { "1.qv2", "2.qv2", "3.qv2" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.files.joinIntoString(", "));
        // The returned entries are indexed from Preferences on, so these checks depend on
        // Preferences being in the table.
        const auto entries = CMainMenu::buildCommands(c.files);
        size_t at = 0;
        while (entries[at].id != commands::preferences)
            ++at;
        for (int i = 0; i < c.expectedNames.size(); ++i)
        {
            // The recent entries follow Preferences directly, with ids counting up from
            // firstRecentFile in the order of the list.
            const auto& e = entries[at + 1 + (size_t) i];
            EXPECT_EQ(e.id, commands::firstRecentFile + i);
            EXPECT_EQ(e.name, c.expectedNames[i]);
            EXPECT_EQ(e.category, "File");
            // Only the last recent entry carries a separator. With no recent files this loop does
            // not run.
            EXPECT_EQ(e.separatorAfter, i == c.expectedNames.size() - 1);
        }
        // Exit comes right after the recent entries, or right after Preferences when there are
        // none.
        EXPECT_EQ(entries[at + 1 + (size_t) c.expectedNames.size()].id, commands::exitApp);

        std::set<int> ids;
        for (const auto& e : entries)
        {
            // set::insert returns false in .second when the id was already seen.
            EXPECT_TRUE(ids.insert(e.id).second) << "duplicate id " << e.id;
            // The SFZ import and export ids lie outside firstId..lastId, so they are the only ones
            // allowed outside that range.
            EXPECT_TRUE((e.id >= commands::firstId && e.id <= commands::lastId) || e.id == commands::importSfz
                        || e.id == commands::exportSfz);
        }
    }
}

TEST(CommandTable, DefaultKeysInvokeTheirCommands)
{
    RecordingTarget target;
    // Built with an empty recent-file list.
    CMainMenu menu(target, {});
    auto* keys = menu.getCommandManager().getKeyMappings();
    // In JUCE, commandModifier means Ctrl on Windows and Linux and Cmd on macOS, so the same table
    // holds on every platform.
    const int ctrl = juce::ModifierKeys::commandModifier;
    const struct
    {
        juce::KeyPress key;
        int command;
    } cases[] = {
        { juce::KeyPress('n', ctrl, 0), commands::newDocument },
        { juce::KeyPress('o', ctrl, 0), commands::open },
        { juce::KeyPress('e', ctrl, 0), commands::importExs },
        { juce::KeyPress('s', ctrl, 0), commands::save },
        { juce::KeyPress('s', ctrl | juce::ModifierKeys::shiftModifier, 0), commands::saveAs },
        { juce::KeyPress('z', ctrl, 0), commands::undo },
        { juce::KeyPress('z', ctrl | juce::ModifierKeys::shiftModifier, 0), commands::redo },
        { juce::KeyPress('y', ctrl, 0), commands::redo },
        { juce::KeyPress(',', ctrl, 0), commands::preferences },
        { juce::KeyPress(juce::KeyPress::F1Key), commands::documentation },
        { juce::KeyPress(juce::KeyPress::F2Key), commands::addGroup },
        { juce::KeyPress(juce::KeyPress::F3Key), commands::addSamples },
        { juce::KeyPress(juce::KeyPress::F4Key), commands::toggleTableMapView },
        { juce::KeyPress(juce::KeyPress::F5Key), commands::exportInstrument },
        { juce::KeyPress(juce::KeyPress::F7Key), commands::playerGuiEditor },
        { juce::KeyPress(juce::KeyPress::F8Key), commands::generatePlugin },
    };
    // Each key must resolve to its command through the mappings alone. Redo has two keys:
    // Ctrl+Shift+Z and Ctrl+Y.
    for (const auto& c : cases)
        EXPECT_EQ(keys->findCommandForKeyPress(c.key), c.command) << c.key.getTextDescription();
    // Exit, the about box and the update check have no key.
    for (int id : { commands::exitApp, commands::about, commands::checkForUpdates })
        EXPECT_TRUE(keys->getKeyPressesAssignedToCommand(id).isEmpty()) << id;
}

TEST(CommandTable, DocumentTitle)
{
    const struct
    {
        const char* path;
        const char* title;
    } cases[] = {
        { "", "Untitled - Orvel Sampler Editor" },
        { "/home/ann/Piano.qv2", "Piano - Orvel Sampler Editor" },
        { "C:\\Sounds\\Grand.Piano.qv2", "Grand.Piano - Orvel Sampler Editor" },
        { "/home/ann/NoExtension", "NoExtension - Orvel Sampler Editor" },
    };
    // The title is the file name with only its last extension removed, followed by the editor's
    // name. An empty path gives "Untitled", "Grand.Piano.qv2" keeps its inner dot, and a name
    // without an extension is kept whole.
    for (const auto& c : cases)
        EXPECT_EQ(CMainComponent::documentTitle(c.path), c.title) << c.path;
}

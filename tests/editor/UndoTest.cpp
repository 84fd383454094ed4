// Undo and redo in the real main window: every kind of edit through its view
// comes back byte for byte and sounds as before; random runs of edits, undos
// and redos match replaying the surviving edits; `modified` follows the saved
// position; the commands name their step and are disabled when they cannot run.

#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "player/editor/CGUIEditor.h"
#include "editor/EditorTestSupport.h"
#include "properties/RowDriver.h"

#include <cstring>
#include <functional>
#include <random>

using editortest::EditorWindow;
using editortest::ZoneSpec;

namespace
{
// Returns the sizeof(Record) bytes of r's object representation, so snapshots compare records byte
// for byte instead of through any comparison of their own.
template <typename Record>
std::vector<uint8_t> bytesOf(const Record& r)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return { p, p + sizeof(Record) };
}

// Everything an edit may change that the project stores, plus which sample
// each zone plays.
struct Records
{
    std::string name, vendor;
    std::vector<uint8_t> params;
    // One entry per group in index order; zones and samples run in parallel, one element per zone
    // in allZones() order.
    struct Group
    {
        std::string name;
        std::vector<uint8_t> params;
        std::vector<std::vector<uint8_t>> zones;
        std::vector<std::string> samples;
        bool operator==(const Group&) const = default;
    };
    std::vector<Group> groups;
    bool operator==(const Records&) const = default;

    // Groups are taken by index and zones in allZones() order, so two snapshots are equal only
    // when groups and zones also sit in the same order. A sample is kept as its path, "#" and the
    // stored frame count, so new data at the same path still shows as a difference.
    static Records of(const MInstrument& inst)
    {
        Records r { inst.name, inst.vendor, bytesOf(inst.params), {} };
        for (int g = 0; g < inst.groupCount(); ++g)
        {
            const auto* group = inst.groupAt(g);
            Group entry { group->name, bytesOf(group->params), {}, {} };
            for (const auto& zone : group->allZones())
            {
                entry.zones.push_back(bytesOf(zone->params));
                entry.samples.push_back(zone->samplePath() + "#" + std::to_string(zone->storedFrames));
            }
            r.groups.push_back(std::move(entry));
        }
        return r;
    }
};

// A time source the test advances by hand: read is a plain function that gets the clock back
// through the void pointer, which is how setClock receives it together with &clock.
struct ManualClock
{
    // Milliseconds; render adds one block's duration after each block, 1000 * 64 / 44100, about
    // 1.45 ms.
    double ms = 1000.0;
    static double read(void* self) { return static_cast<ManualClock*>(self)->ms; }
};

class Undo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!editortest::guiAvailable())
            return;
        // Offline rendering only: no device may play the instrument meanwhile.
        main().getDeviceManager().closeAudioDevice();
        // Each test gets a fresh temporary directory, window and four-zone project from this
        // fixture.
        project = editortest::writeProject(dir, { { 10, 20, 0, 127 },
                                                  { 30, 40, 0, 127 },
                                                  { 50, 60, 0, 63 },
                                                  { 70, 80, 0, 127, "Brass" } });
        // A further sample file in the project directory, dropped on the map by the Add Sample
        // case and by random edits of kind 2.
        extraSample = dir.file("zone3.wav");
        // An empty path means the project could not be written, and the setup stops here.
        ASSERT_FALSE(project.empty());
    }


    // Loads the project again, so every call starts over from the opened records; tests call it
    // again to restart.
    void open()
    {
        ASSERT_TRUE(editor.load(project));
        // What a finished open does to the history.
        main().refreshWorkspace();
        // The first undo expectations of every case rely on an opened project starting with an
        // empty history.
        EXPECT_FALSE(main().canUndo());
    }

    CMainComponent& main() { return editor.editor(); }
    MInstrument& inst() { return editor.instrument(); }
    CMapping& map() { return main().getMapView(); }

    // The map is split into 128 key columns and 128 velocity rows, with velocity 127 at the top
    // and the point at a cell's centre. For example, on a 640 by 640 map, key 15 and velocity 60
    // give x = 15.5 * 5 = 77.5 and y = 67.5 * 5 = 337.5.
    juce::Point<float> cell(int key, int velocity)
    {
        const float kw = (float) map().getWidth() / 128.0f;
        const float vh = (float) map().getHeight() / 128.0f;
        return { ((float) key + 0.5f) * kw, (127.0f - (float) velocity + 0.5f) * vh };
    }

    // Selects the zone under (key, velocity) with a click on the map.
    void selectAt(int key, int velocity)
    {
        editor.click(map(), cell(key, velocity));
        // Lets the updates the click queued run before the caller checks the selection.
        editortest::pump(10);
    }

    // The row with this label in a section of the property panel ("Sample",
    // "Group", "Instrument" or "Effects").
    juce::PropertyComponent* row(const juce::String& section, const juce::String& label)
    {
        editortest::pump(10);
        // Sections other than Effects carry a suffix: "Sample" looks for a component named "Sample
        // Properties".
        const auto title = section == "Effects" ? section : section + " Properties";
        std::function<juce::PropertyComponent*(juce::Component&, bool)> find =
            [&](juce::Component& c, bool inSection) -> juce::PropertyComponent* {
            for (auto* child : c.getChildren())
            {
                auto* asRow = dynamic_cast<juce::PropertyComponent*>(child);
                if (inSection && asRow != nullptr && asRow->getName() == label)
                    return asRow;
                // A child that is not a row but is named like the section turns on matching for
                // its whole subtree. Rows are searched through as well, so a row nested inside
                // another is still found.
                if (auto* found = find(*child, inSection || (asRow == nullptr && child->getName() == title)))
                    return found;
            }
            return nullptr;
        };
        auto* found = find(main().getPropertyPanel(), false);
        // A missing row fails the test but still returns nullptr to the caller.
        EXPECT_NE(found, nullptr) << section << " " << label;
        return found;
    }

    // Edits the value the way a user does, by typing into the label inside the row's slider. Rows
    // that are not CPropertyUpdate stop the helper at the assertion.
    void typeIntoSlider(juce::PropertyComponent* row, const juce::String& text)
    {
        ASSERT_NE(row, nullptr);
        auto* update = dynamic_cast<CPropertyUpdate*>(row);
        ASSERT_NE(update, nullptr);
        rowtest::typeInto(*propertyrows::childWidget<juce::Label>(update->getSlider()), text);
        editortest::pump(10);
    }

    // Each key of the project held, then released, in turn.
    std::vector<float> render()
    {
        ManualClock clock;
        // The hand clock makes time move exactly one block per block, so two renders of the same
        // state match sample for sample.
        inst().setClock(&ManualClock::read, &clock);
        inst().waitForStreamRefills = true;
        // Each note gets held + tail = 9000 frames. As 9000 is not a multiple of 64, the last
        // block of a note is 9000 - 140 * 64 = 40 frames, which the std::min below yields.
        constexpr int held = 3000, tail = 6000, block = 64;
        std::vector<float> out;
        // Gains glide to a new setting: let them settle first.
        {
            std::vector<float> left(block), right(block);
            float* outs[2] = { left.data(), right.data() };
            // 690 blocks, just over one second at 44100 Hz, while the clock stays still.
            for (int done = 0; done < 44100; done += block)
                inst().processBlock(outs, 2, block);
        }
        // Output holds, for each of the four notes, 9000 left samples and then 9000 right ones:
        // 72000 floats in all.
        for (int note : { 15, 35, 55, 75 })
        {
            std::vector<float> left(held + tail), right(held + tail);
            // The note starts at offset 0 of the first block of its buffer.
            inst().addEventAt(0x90, 0, note, 100, 0);
            for (int done = 0; done < held + tail; done += block)
            {
                if (done == held)
                    inst().addEventAt(0x80, 0, note, 0, 0);
                float* outs[2] = { left.data() + done, right.data() + done };
                inst().processBlock(outs, 2, std::min(block, held + tail - done));
                clock.ms += 1000.0 * block / 44100.0;
            }
            out.insert(out.end(), left.begin(), left.end());
            out.insert(out.end(), right.begin(), right.end());
        }
        inst().waitForStreamRefills = false;
        // The clock is a local object, so it is detached before it goes out of scope with this
        // call.
        inst().setClock(nullptr, nullptr);
        return out;
    }

    // Asks the window to fill in the info as the menu does, so the name is the one a user sees,
    // e.g. "Undo Gain".
    juce::String commandName(int id)
    {
        juce::ApplicationCommandInfo info(id);
        editor.window().getCommandInfo(id, info);
        return info.shortName;
    }

    bool commandActive(int id)
    {
        juce::ApplicationCommandInfo info(id);
        editor.window().getCommandInfo(id, info);
        // Active means the isDisabled bit is clear in the flags the window set.
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Declared before editor, so it is destroyed after it, and the directory outlives the window
    // that uses its files.
    testsupport::TempDir dir;
    EditorWindow editor;
    std::string project, extraSample;
};

// Names the first mismatch for failure messages, checked in a fixed order: names, instrument
// bytes, group count, then each group's name, bytes, zone count and zones. Returns "none" when
// nothing differs.
std::string firstDifference(const Records& a, const Records& b)
{
    if (a.name != b.name || a.vendor != b.vendor)
        return "names";
    for (size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i] != b.params[i])
            return "instrument byte " + std::to_string(i);
    if (a.groups.size() != b.groups.size())
        return "group count";
    for (size_t g = 0; g < a.groups.size(); ++g)
    {
        const auto& x = a.groups[g];
        const auto& y = b.groups[g];
        if (x.name != y.name)
            return "group name " + std::to_string(g);
        for (size_t i = 0; i < x.params.size(); ++i)
            if (x.params[i] != y.params[i])
                return "group " + std::to_string(g) + " byte " + std::to_string(i);
        if (x.zones.size() != y.zones.size())
            return "zone count in group " + std::to_string(g);
        for (size_t z = 0; z < x.zones.size(); ++z)
        {
            for (size_t i = 0; i < x.zones[z].size(); ++i)
                if (x.zones[z][i] != y.zones[z][i])
                    return "group " + std::to_string(g) + " zone " + std::to_string(z) + " byte " + std::to_string(i);
            if (x.samples[z] != y.samples[z])
                return "sample " + x.samples[z] + " vs " + y.samples[z];
        }
    }
    return "none";
}

bool sameAudio(const std::vector<float>& a, const std::vector<float>& b)
{
    // Bitwise equality of the rendered floats; the size check comes first, so memcmp only reads
    // within both buffers.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

TEST_F(Undo, EveryKindOfEditComesBackAndGoesAgain)
{
    SKIP_WITHOUT_DISPLAY();
    // step is the name that Undo and Redo must show; audible tells whether the rendered sound has
    // to change.
    struct Case
    {
        const char* step;
        bool audible;
        std::function<void()> edit;
    };
    const juce::KeyPress del(juce::KeyPress::deleteKey);
    // Both Move Zone cases name the same step: one drags the zone ten keys over, the other is a
    // single right-arrow press.
    const std::vector<Case> cases {
        { "Gain", true, [&] { typeIntoSlider(row("Sample", "Gain"), "-12"); } },
        { "Pan", true, [&] { typeIntoSlider(row("Sample", "Pan"), "50"); } },
        { "Tune", true, [&] { typeIntoSlider(row("Sample", "Tune"), "35"); } },
        { "Sample Start", true, [&] { rowtest::changeRow(*row("Sample", "Sample Start")); } },
        { "Loop Mode", true, [&] { rowtest::changeRow(*row("Sample", "Loop Mode")); } },
        { "Root Note", true, [&] { rowtest::changeRow(*row("Sample", "Root Note")); } },
        { "Gain", true, [&] { typeIntoSlider(row("Group", "Gain"), "-9"); } },
        { "Volume", true, [&] { rowtest::changeRow(*row("Instrument", "Volume")); } },
        { "Rename Instrument", false, [&] { rowtest::changeRow(*row("Instrument", "Name")); } },
        { "Move Zone", true, [&] { editor.drag(map(), cell(15, 60), cell(25, 60)); } },
        { "Move Zone", false, [&] { map().keyPressed(juce::KeyPress(juce::KeyPress::rightKey)); } },
        { "Add Sample", true, [&] {
              const auto p = cell(75, 100);
              map().filesDropped({ extraSample }, (int) p.x, (int) p.y);
          } },
        { "Delete Sample", true, [&] {
              // The answer is queued before the key press, so the confirmation box that the delete
              // raises is answered at once.
              messageboxes::queueAnswer(0);
              map().keyPressed(del);
          } },
        { "Add Group", false, [&] { main().performCommand(commands::addGroup); } },
        { "Delete Group", true, [&] {
              messageboxes::queueAnswer(0);
              main().removeGroup(inst().getCurrentGroup());
          } },
        { "Move Group", false, [&] { main().shiftGroup(inst().getCurrentGroup(), true); } },
    };
    // Every case reopens the project and selects the zone at (15, 60), so no case sees another's
    // edits or history.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        open();
        selectAt(15, 60);
        // The streamed sizes and counts only help to diagnose a click that missed the zone.
        ASSERT_EQ(inst().getCurrentGroup()->selectionCount(), 1)
            << inst().getCurrentGroup()->name << " " << inst().getCurrentGroup()->zoneCount() << " "
            << map().getWidth() << "x" << map().getHeight() << " " << inst().groupCount();
        EXPECT_FALSE(main().canUndo()) << "selecting is no step";
        // Playing selects groups (selection modes): records are taken after it.
        const auto heardBefore = render();
        const auto before = Records::of(inst());

        c.edit();
        editortest::pump(20);
        const auto heardAfter = render();
        const auto after = Records::of(inst());
        // A case that changed nothing would make every undo and redo check below pass for nothing.
        ASSERT_NE(after, before) << "the edit changed nothing";
        if (c.audible)
            EXPECT_FALSE(sameAudio(heardAfter, heardBefore)) << "the edit is not heard";
        EXPECT_TRUE(main().isModified());
        ASSERT_TRUE(main().canUndo());
        // One edit leaves exactly one step, and nothing is ahead to redo yet.
        EXPECT_EQ(commandName(commands::undo), juce::String("Undo ") + c.step);
        EXPECT_FALSE(commandActive(commands::redo));

        main().performCommand(commands::undo);
        editortest::pump(20);
        // The firstDifference message is only built when the expectation fails.
        EXPECT_TRUE(Records::of(inst()) == before) << "undo: " << firstDifference(Records::of(inst()), before);
        EXPECT_TRUE(sameAudio(render(), heardBefore)) << "undo";
        // Undoing the only step returns to the opened state, which counts as saved.
        EXPECT_FALSE(main().isModified()) << "back at the opened state";
        EXPECT_FALSE(main().canUndo());
        EXPECT_EQ(commandName(commands::redo), juce::String("Redo ") + c.step);

        main().performCommand(commands::redo);
        editortest::pump(20);
        EXPECT_TRUE(Records::of(inst()) == after) << "redo: " << firstDifference(Records::of(inst()), after);
        EXPECT_TRUE(sameAudio(render(), heardAfter)) << "redo";
        EXPECT_TRUE(main().isModified());
        // After redo the property panel must again show its four sections: Sample, Group,
        // Instrument and Effects.
        EXPECT_EQ(main().getPropertyPanel().getSectionNames().size(), 4) << "the sheets are rebuilt";
    }
}

TEST_F(Undo, OneDragIsOneStepAndSelectionsAreNone)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    const auto before = Records::of(inst());
    selectAt(15, 60);
    // A drag over many cells notifies at every cell: one step all the same.
    auto& m = map();
    const auto from = cell(15, 60);
    // Events are sent one by one, so each intermediate cell fires its own change notification; the
    // 25 drag events still give a single step.
    m.mouseDown(EditorWindow::mouse(m, from, from));
    for (int key = 16; key <= 40; ++key)
        m.mouseDrag(EditorWindow::mouse(m, cell(key, 60), from));
    m.mouseUp(EditorWindow::mouse(m, cell(40, 60), from, {}));
    EXPECT_EQ(main().getUndoHistory().stepCount(), 1u);
    // The zone began at key 10, as the arrow test shows, so dragging from key 15 to key 40 moves
    // it 25 keys to 35.
    EXPECT_EQ(inst().getCurrentGroup()->zoneAt(0)->params.keyLow, 35);
    // Selecting other zones and toggling a group's selection add no step.
    selectAt(35, 60);
    selectAt(55, 30);
    main().toggleGroupSelection(inst().groupAt(1));
    main().toggleGroupSelection(inst().groupAt(1));
    EXPECT_EQ(main().getUndoHistory().stepCount(), 1u);
    EXPECT_EQ(commandName(commands::undo), "Undo Move Zone");
    // Undoing the one step restores the opened records, which the deletion below is measured
    // against.
    main().undo();
    EXPECT_TRUE(Records::of(inst()) == before);

    // One "Delete" of two selected zones is one step, and both come back.
    auto& group = *inst().getCurrentGroup();
    group.selectOnly(0);
    group.addToSelection(group.zoneAt(2));
    // The selection was changed on the model directly, so the main component is told as a click
    // would tell it.
    main().selectionChanged(false);
    messageboxes::queueAnswer(0);
    map().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    editortest::pump(20);
    // The first group holds three zones; deleting two leaves one.
    ASSERT_EQ(group.zoneCount(), 1);
    EXPECT_EQ(commandName(commands::undo), "Undo Delete Samples");
    main().undo();
    EXPECT_TRUE(Records::of(inst()) == before) << firstDifference(Records::of(inst()), before);
    main().redo();
    EXPECT_EQ(group.zoneCount(), 1);
}

TEST_F(Undo, ModifiedFollowsTheSavedPosition)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    selectAt(15, 60);
    typeIntoSlider(row("Sample", "Gain"), "-3");
    ASSERT_TRUE(inst().save(dir.file("saved.qv2"), false)) << inst().fileError;
    FileJob::Outcome saved;
    saved.kind = FileJob::Kind::saveProject;
    saved.path = dir.file("saved.qv2");
    saved.result = true;
    // Writing the file does not move the saved position; the finished save job reported through
    // jobFinished marks the current step as saved.
    main().jobFinished(saved);
    EXPECT_FALSE(main().isModified());

    typeIntoSlider(row("Sample", "Gain"), "-6");
    EXPECT_TRUE(main().isModified());
    main().undo();
    EXPECT_FALSE(main().isModified()) << "undone back to what was saved";
    main().redo();
    EXPECT_TRUE(main().isModified());
    main().undo();
    main().undo();
    // Two undos go one step below the saved position.
    EXPECT_TRUE(main().isModified()) << "before the save";
    main().redo();
    EXPECT_FALSE(main().isModified());

    // An edit after undoing past the save leaves no way back to it.
    main().undo();
    typeIntoSlider(row("Sample", "Pan"), "20");
    main().undo();
    // The Pan edit dropped the steps ahead, including the saved one, so no position in the history
    // is saved any more.
    EXPECT_TRUE(main().isModified());

    // A player design edit is a step of the same history: undoing it leads
    // back to what was saved.
    main().redo();
    // Redoes Pan and marks that state as saved again.
    main().jobFinished(saved);
    auto& gui = main().getGuiEditor();
    const juce::String website = gui.getPlayer().getWebsite();
    gui.getPlayer().setWebsite("https://example.org/synth");
    // The setter only changes the player; designEdited records it as a step, named after the
    // edited field.
    gui.designEdited({ "website" });
    EXPECT_TRUE(main().isModified());
    EXPECT_EQ(commandName(commands::undo), "Undo website");
    main().undo();
    EXPECT_FALSE(main().isModified()) << "the design is back as saved";
    EXPECT_EQ(gui.getPlayer().getWebsite(), website);
    main().redo();
    EXPECT_TRUE(main().isModified());
    // Back at the saved state with the website step ahead to redo.
    main().undo();

    // A running job disables both commands; a new document clears the history.
    inst().busy = true;
    EXPECT_FALSE(commandActive(commands::redo));
    // While busy, calling redo directly leaves the history as it was: the step is still there to
    // redo.
    main().redo();
    EXPECT_TRUE(main().getUndoHistory().canRedo());
    inst().busy = false;
    EXPECT_TRUE(commandActive(commands::redo));
    messageboxes::queueAnswer(1); // "No" to saving
    main().performCommand(commands::newDocument);
    EXPECT_FALSE(commandActive(commands::undo));
    EXPECT_FALSE(commandActive(commands::redo));
    // With an empty history the command shows its bare name.
    EXPECT_EQ(commandName(commands::undo), "Undo");
}

TEST_F(Undo, ArrowRunsOnOneSelectionAreOneStep)
{
    SKIP_WITHOUT_DISPLAY();
    open();
    const auto before = Records::of(inst());
    const juce::KeyPress right(juce::KeyPress::rightKey);
    auto& history = main().getUndoHistory();
    auto& group = *inst().getCurrentGroup();
    selectAt(15, 60);
    for (int i = 0; i < 3; ++i)
        map().keyPressed(right);
    EXPECT_EQ(history.stepCount(), 1u);
    // Three presses move the zone from key 10 to 13 within a single step.
    EXPECT_EQ(group.zoneAt(0)->params.keyLow, 13);

    // Another selection starts a new run, and so does a press on the same zone.
    selectAt(35, 60);
    map().keyPressed(right);
    map().keyPressed(right);
    EXPECT_EQ(history.stepCount(), 2u);
    // Key 37 still lies in the zone just moved to start at 32, so this click reselects the same
    // zone, and a press after it still starts a third step.
    selectAt(37, 60);
    map().keyPressed(right);
    EXPECT_EQ(history.stepCount(), 3u);

    // Another edit, a save or an undo ends a run.
    typeIntoSlider(row("Sample", "Gain"), "-4");
    map().keyPressed(right);
    map().keyPressed(right);
    // The gain edit is step 4, and the two presses after it join into step 5.
    EXPECT_EQ(history.stepCount(), 5u);
    FileJob::Outcome saved;
    saved.kind = FileJob::Kind::saveProject;
    saved.path = dir.file("saved.qv2");
    saved.result = true;
    main().jobFinished(saved);
    map().keyPressed(right);
    EXPECT_EQ(history.stepCount(), 6u);
    main().undo();
    // Undoing the one press made after the save returns to the saved state.
    EXPECT_FALSE(main().isModified());
    map().keyPressed(right);
    // The undone step leaves the history and the new press takes its place, so the count stays at
    // 6.
    EXPECT_EQ(history.stepCount(), 6u) << "the undone press went, the new one is a step";
    // The zone began at 30 and reached 32, 33 and 35 by the runs before the save, then 36. Undo
    // brings it back to 35, and the new press makes it 36 again.
    EXPECT_EQ(group.zoneAt(1)->params.keyLow, 36);

    while (main().canUndo())
        main().undo();
    EXPECT_TRUE(Records::of(inst()) == before) << firstDifference(Records::of(inst()), before);
}

TEST_F(Undo, KeysAndToolbar)
{
    SKIP_WITHOUT_DISPLAY();
    auto& manager = editor.window().getMenu().getCommandManager();
    const auto cmd = juce::ModifierKeys::commandModifier;
    auto* mappings = manager.getKeyMappings();
    EXPECT_TRUE(mappings->containsMapping(commands::undo, juce::KeyPress('z', juce::ModifierKeys(cmd), 0)));
    EXPECT_TRUE(mappings->containsMapping(commands::redo,
                                          juce::KeyPress('z', juce::ModifierKeys(cmd | juce::ModifierKeys::shiftModifier), 0)));
    EXPECT_TRUE(mappings->containsMapping(commands::redo, juce::KeyPress('y', juce::ModifierKeys(cmd), 0)));
    juce::Array<int> items;
    editor.window().getDefaultItemSet(items);
    EXPECT_TRUE(items.contains(commands::undo));
    EXPECT_TRUE(items.contains(commands::redo));
    EXPECT_FALSE(commandActive(commands::undo));

    open();
    selectAt(15, 60);
    typeIntoSlider(row("Sample", "Gain"), "-3");
    EXPECT_TRUE(commandActive(commands::undo));
    const auto edited = Records::of(inst());
    EXPECT_TRUE(manager.invokeDirectly(commands::undo, false));
    EXPECT_NE(Records::of(inst()), edited);
    EXPECT_TRUE(manager.invokeDirectly(commands::redo, false));
    EXPECT_TRUE(Records::of(inst()) == edited);
}

TEST_F(Undo, RandomEditsUndosAndRedosMatchReplayingTheKeptEdits)
{
    SKIP_WITHOUT_DISPLAY();
    // An edit as data, so it can be replayed: select a zone of the current
    // group by index, then change it.
    struct Edit
    {
        int kind, zone, value;
    };
    // Changes whatever group is current when it runs, so a replay gives the same result only when
    // it starts from the same state.
    const auto apply = [&](const Edit& e) {
        auto* group = inst().getCurrentGroup();
        if (group->zoneCount() > 0)
        {
            // Any zone index from 0 to 6 picks an existing zone by modulo, e.g. 5 in a three-zone
            // group selects zone 2.
            group->selectOnly(e.zone % group->zoneCount());
            main().selectionChanged(false);
            editortest::pump(5);
        }
        switch (e.kind)
        {
        case 0:
            if (group->zoneCount() > 0)
                typeIntoSlider(row("Sample", "Gain"), juce::String(-e.value));
            break;
        // Odd values press right, even values press up.
        case 1: map().keyPressed(juce::KeyPress(e.value % 2 ? juce::KeyPress::rightKey : juce::KeyPress::upKey)); break;
        case 2:
        {
            const auto p = cell(e.value, 64);
            map().filesDropped({ extraSample }, (int) p.x, (int) p.y);
            break;
        }
        case 3:
            // Deletes only when another zone would remain, so this kind never empties a group.
            if (group->zoneCount() > 1)
            {
                messageboxes::queueAnswer(0);
                map().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
            }
            break;
        default: typeIntoSlider(row("Group", "Gain"), juce::String(-e.value)); break;
        }
        editortest::pump(10);
    };

    open();
    // The fixed seed gives the same run every time, so the count expectations at the end hold for
    // it.
    std::mt19937 random(19);
    // The edits of each step: a run of arrow presses on one zone may be one.
    std::vector<std::vector<Edit>> kept;
    // states[k] holds the records after k steps, and states[0] the opened project.
    std::vector<Records> states { Records::of(inst()) };
    size_t position = 0;
    int undos = 0, redos = 0, joined = 0;
    // The zone the last edit nudged, while a further press may join its step.
    const SampleZone* nudged = nullptr;
    for (int i = 0; i < 150; ++i)
    {
        // Rolls below 30 undo when a step is there to undo, rolls below 45 redo when one is ahead,
        // and every other roll edits, as does an undo or redo that cannot run.
        const int roll = (int) (random() % 100);
        if (roll < 30 && position > 0)
        {
            main().undo();
            --position;
            ++undos;
            // An undo or redo ends any arrow run, so the next press may not join.
            nudged = nullptr;
            ASSERT_TRUE(Records::of(inst()) == states[position]) << "undo at " << i;
        }
        else if (roll < 45 && position < states.size() - 1)
        {
            main().redo();
            ++position;
            ++redos;
            nudged = nullptr;
            ASSERT_TRUE(Records::of(inst()) == states[position]) << "redo at " << i;
        }
        else
        {
            // kind 0 to 4, zone 0 to 6, value 1 to 100.
            const Edit e { (int) (random() % 5), (int) (random() % 7), 1 + (int) (random() % 100) };
            const size_t stepsBefore = main().getUndoHistory().stepCount();
            apply(e);
            if (Records::of(inst()) == states[position])
                continue; // an edit that changed nothing (a nudge at the border)
            auto* group = inst().getCurrentGroup();
            const SampleZone* selected = group->selectionCount() == 1 ? group->selectionAt(0) : nullptr;
            // Only a second arrow press on the same single selected zone as the last press can
            // extend that press's step.
            const bool mayJoin = e.kind == 1 && nudged != nullptr && selected == nudged;
            nudged = e.kind == 1 ? selected : nullptr;
            if (mayJoin && main().getUndoHistory().stepCount() == stepsBefore)
            {
                // Joined the run's step (unless the machine paused between the presses).
                kept.back().push_back(e);
                // Joins only happen right after an edit, when position is the last state, so
                // states.back() is states[position] and kept.back() is the current step.
                states.back() = Records::of(inst());
                ++joined;
                continue;
            }
            // A new step discards the steps ahead, so the history now ends at position + 1.
            ASSERT_EQ(main().getUndoHistory().stepCount(), position + 1) << "a new step; the redo steps went";
            // The model drops the redone future the same way before recording the new step.
            kept.resize(position);
            kept.push_back({ e });
            states.resize(position + 1);
            states.push_back(Records::of(inst()));
            ++position;
            ASSERT_TRUE(main().canUndo());
        }
    }
    // These floors make sure the run went through undo, redo, new steps and joined runs.
    EXPECT_GT(undos, 10);
    EXPECT_GT(redos, 3);
    EXPECT_GT(kept.size(), 10u);
    EXPECT_GT(joined, 0);
    // Undo back to the start, redo to the end: the same states.
    while (position > 0)
    {
        main().undo();
        // Every step down must give the recorded state for that position.
        ASSERT_TRUE(Records::of(inst()) == states[--position]);
    }
    while (main().canRedo())
        main().redo();
    const auto finalRecords = Records::of(inst());
    ASSERT_TRUE(finalRecords == states.back());

    // The kept edits replayed on the project as opened give the same records.
    open();
    for (const auto& run : kept)
        for (const auto& e : run)
            apply(e);
    EXPECT_TRUE(Records::of(inst()) == finalRecords);
}

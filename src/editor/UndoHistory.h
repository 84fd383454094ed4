#pragma once

#include "editor/UndoStep.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MInstrument;

// The editor's undo history. It keeps a shadow copy of the records and the
// structure; record() compares the instrument with it after each edit and
// turns the difference into a step. Undo and redo put the records and the
// structure back through the model's own structural operations and apply the
// recomputation an edit of those records needs. Player design edits come as
// a design before and after (recordDesign) and go back through the restorer
// the editor sets; both kinds share one order. Message thread only.
class UndoHistory
{
public:
    static constexpr size_t kMaxSteps = 200;
    // Kept sample data and player designs.
    static constexpr size_t kMaxSampleBytes = size_t { 256 } << 20;

    explicit UndoHistory(MInstrument& instrument);
    ~UndoHistory();

    // Forgets every step and takes the instrument as it is now as the saved state.
    void reset();
    // The current position is what was saved.
    void markSaved();
    // No position is the saved one any more (an import that was not saved).
    void forgetSavedState();
    bool isAtSavedState() const { return savedPosition == (long) position; }

    // A zone or group the edit about to be recorded took out of the instrument:
    // the step keeps it alive.
    void keep(std::unique_ptr<SampleZone> zone);
    void keep(std::unique_ptr<SampleGroup> group);

    // Turns what changed since the last call into a step; false when nothing did.
    // Changes with the same non-zero gesture as the step before (the notices
    // of one drag, the deletions of one "Delete") join that step.
    bool record(int gesture = 0);

    // A player design edit. `source` and `gesture` non-zero and equal to the
    // step before's, with nothing else in between, join that step (which goes
    // when the design is back where it started). False when nothing changed.
    bool recordDesign(const layout::PlayerDesign& before, const layout::PlayerDesign& after, std::string name,
                      const void* source = nullptr, int gesture = 0);
    // Puts a design back when a design step is undone or redone.
    using DesignRestorer = std::function<void(const layout::PlayerDesign&)>;
    void setDesignRestorer(DesignRestorer restorer) { restoreDesign = std::move(restorer); }

    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < steps.size(); }
    // "Move Zone", "Gain", ...; empty when there is nothing to undo or redo.
    std::string undoName() const;
    std::string redoName() const;
    // Put the records and structure back; false when there was nothing to do.
    // The caller refreshes the views (rows may point into changed zones: clear
    // them before).
    bool undo();
    bool redo();

    size_t stepCount() const { return steps.size(); }
    // Sample data and designs the steps keep.
    size_t keptSampleBytes() const { return sampleBytes; }

private:
    struct ZoneShadow
    {
        SampleZone* zone;
        ZoneParams params;
    };
    struct GroupShadow
    {
        SampleGroup* group;
        std::string name;
        GroupParams params;
        std::vector<ZoneShadow> zones;
    };
    struct Shadow
    {
        std::string name, vendor;
        InstrumentParams params {};
        std::vector<GroupShadow> groups;
    };

    void takeShadow();
    std::unique_ptr<UndoStep> diff();
    void apply(UndoStep& step, bool toBefore);
    void push(std::unique_ptr<UndoStep> step);
    bool joinsLastStep(const UndoStep& step, int gesture) const;
    static void join(UndoStep& into, UndoStep& later);
    void dropOldest();
    void trim();
    // Takes a step's kept bytes off the count.
    void forget(UndoStep& step);
    // Counts each part designs share once, while any step holds it.
    void countShared(const layout::PlayerDesign& design, int change);
    void discardKept();

    MInstrument& instrument;
    Shadow shadow;
    std::deque<std::unique_ptr<UndoStep>> steps;
    size_t position = 0;
    long savedPosition = 0; // -1: not reachable
    size_t sampleBytes = 0;
    int lastGesture = 0;
    // The design step the next design notice may join: the last recorded one,
    // until anything else happens.
    bool designMayJoin = false;
    DesignRestorer restoreDesign;
    // How many designs in the steps hold each shared part (see countShared).
    std::unordered_map<const void*, int> sharedParts;
    std::vector<std::unique_ptr<SampleGroup>> pendingGroups;
    std::vector<std::unique_ptr<SampleZone>> pendingZones;
};

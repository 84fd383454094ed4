// The workspace operations of the main component: what each view edit makes
// the engine recompute and which other views it refreshes.

#include "editor/CMainComponent.h"

#include "app/AppInfo.h"
#include "app/MessageBoxes.h"
#include "editor/SampleImport.h"
#include "engine/MSoundFile.h"

namespace
{
constexpr const char* kNewGroupName = "Untitled Group";
constexpr const char* kLastGroupMessage = "An instrument needs at least one group: the only group cannot be deleted.";

bool confirmed(const juce::String& question)
{
    return messageboxes::ask(juce::MessageBoxIconType::QuestionIcon, appinfo::kProductName, question,
                             { "OK", "Cancel" })
           == 0;
}
} // namespace

void CMainComponent::addSamples(int note, const juce::StringArray& files)
{
    if (refusesEdits())
        return;
    const SampleImport::Outcome outcome = SampleImport(instrument, arrangePanel, *settings).run(note, files);
    if (!outcome.filesChosen || outcome.cancelled)
        return;
    if (outcome.groupsChanged)
        tabBar.rebuildTabs(false); // the round robins' own group; the current one stays
    if (outcome.added > 0)
        rebuildPropertySheets(); // the last added zone is now the one selected
    tableModel.reread();
    tableModel.showZoneSelection();
    mapView.zonesChanged();
    keyboard.repaint();
    modified = true;
    recordEdit();
}

void CMainComponent::deleteSample(SampleZone* zone, bool confirm)
{
    if (zone == nullptr || refusesEdits())
        return;
    auto* group = zone->group();
    if (group == nullptr || group->indexOf(zone) < 0)
        return;
    if (confirm)
    {
        const auto name = zone->source() != nullptr ? juce::String::fromUTF8(zone->source()->fileName().c_str())
                                                    : juce::String();
        if (!confirmed("Are you sure to delete sample " + name + " ?") || refusesEdits() || group->indexOf(zone) < 0)
            return;
    }
    int gesture = 0;
    if (group->isSelected(zone))
    {
        gesture = sheetRebuildPending ? deletionRun : --deletionRun;
        // Rows point into the selected zones: none may outlive the zone. The
        // sheets are rebuilt once, after a run of deletions.
        group->deselect(zone);
        propertyPanel.clear();
        requestSheetRebuild();
    }
    // Stops the voices, takes the zone out and swaps in the group's new zone
    // grid between two audio blocks. The undo step keeps the zone, sample loaded.
    undoHistory.keep(group->releaseZone(zone));
    tableModel.reread();
    tableModel.showZoneSelection();
    mapView.repaint();
    keyboard.repaint();
    modified = true;
    recordEdit(gesture);
}

void CMainComponent::removeGroup(SampleGroup* group)
{
    if (group == nullptr || refusesEdits() || instrument.indexOfGroup(group) < 0)
        return;
    if (!confirmed("Are you sure to delete group " + juce::String::fromUTF8(group->name.c_str())
                   + " ?\nAll samples in it will be deleted too."))
        return;
    if (instrument.groupCount() <= 1)
    {
        messageboxes::showAsync(juce::MessageBoxIconType::InfoIcon, appinfo::kProductName, kLastGroupMessage);
        return;
    }
    if (refusesEdits() || instrument.indexOfGroup(group) < 0)
        return;
    // The group and sample rows point into the group and its zones.
    propertyPanel.clear();
    undoHistory.keep(instrument.releaseGroup(group));
    tabBar.rebuildTabs();
    groupChanged();
}

void CMainComponent::shiftGroup(SampleGroup*, bool forward)
{
    if (refusesEdits())
        return;
    const int from = tabBar.getCurrentTabIndex();
    const int to = forward ? from + 1 : from - 1;
    if (instrument.groupAt(from) == nullptr || instrument.groupAt(to) == nullptr)
        return;
    instrument.moveGroup(from, to);
    tabBar.rebuildTabs();
    // The order is stored: a move is a change to save.
    modified = true;
    recordEdit();
}

void CMainComponent::toggleGroupSelection(SampleGroup* group)
{
    if (group == nullptr || refusesEdits())
        return;
    if (group->params.selected != 0)
        instrument.deselectGroup(group);
    else
        instrument.selectGroup(group);
    refreshGroupSelection();
}

void CMainComponent::namesChanged()
{
    updateTitle();
    tabBar.refreshTabs();
    modified = true;
    recordEdit();
}

void CMainComponent::groupChanged()
{
    rebuildPropertySheets();
    tableModel.reread();
    tableModel.showZoneSelection();
    keyboard.repaint();
    mapView.repaint();
    modified = true;
    recordEdit();
}

void CMainComponent::selectionChanged(bool fromTable)
{
    if (fromTable)
        mapView.repaint();
    else
        tableModel.showZoneSelection();
    rebuildPropertySheets();
    keyboard.repaint();
    modified = true;
}

void CMainComponent::zonesEdited(bool rangesChanged)
{
    refreshPropertyValues();
    tableModel.reread();
    keyboard.repaint();
    if (rangesChanged)
    {
        mapView.zonesChanged();
        if (auto* group = instrument.getCurrentGroup())
            group->rebuildZoneGrid();
    }
    instrument.applyParameters();
    modified = true;
    recordEdit();
}

void CMainComponent::parametersEdited(bool groupLevel)
{
    if (auto* group = instrument.getCurrentGroup())
    {
        if (groupLevel)
            group->recomputeGroup();
        else
            for (int i = 0; i < group->selectionCount(); ++i)
                group->selectionAt(i)->computeEnvelope();
    }
    instrument.applyParameters();
    modified = true;
    recordEdit();
}

void CMainComponent::reloadSelection()
{
    if (auto* group = instrument.getCurrentGroup())
        for (int i = 0; i < group->selectionCount(); ++i)
            group->selectionAt(i)->validateRegion();
    refreshPropertyValues();
    modified = true;
    recordEdit();
}

void CMainComponent::refreshGroupSelection()
{
    tabBar.refreshTabs();
    refreshPropertyValues();
}

void CMainComponent::refreshAllViews()
{
    tabBar.rebuildTabs(false);
    rebuildPropertySheets();
    tableModel.reread();
    tableModel.showZoneSelection();
    mapView.zonesChanged();
    keyboard.repaint();
    updateTitle();
}

void CMainComponent::addGroup()
{
    if (refusesEdits())
        return;
    if (instrument.createGroup(kNewGroupName) == nullptr)
        return;
    tabBar.rebuildTabs();
    // Makes the new group current through the tab bar's handling, which
    // reports groupChanged.
    tabBar.setCurrentTabIndex(tabBar.getNumTabs() - 1);
    recordEdit();
}

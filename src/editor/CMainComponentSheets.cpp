// The property panel of the main component: its sections and their openness.

#include "editor/CMainComponent.h"

#include "editor/properties/EffectsSheet.h"
#include "editor/properties/GroupSheet.h"
#include "editor/properties/InstrumentSheet.h"
#include "editor/properties/SampleSheet.h"

juce::Array<juce::PropertyComponent*> CMainComponent::sheetRows(int section)
{
    // Section numbers 0 to 3 give instrument, effects, group and sample rows. Group and sample
    // rows are empty without a current group, and other numbers give none.
    auto* group = instrument.getCurrentGroup();
    switch (section)
    {
    case 0:
        return buildInstrumentSheet(instrument, *this);
    case 1:
        return buildEffectsSheet(instrument, *this);
    case 2:
        return group != nullptr ? buildGroupSheet(*group, *this) : juce::Array<juce::PropertyComponent*>();
    case 3:
        return group != nullptr ? buildSampleSheet(*group, *this) : juce::Array<juce::PropertyComponent*>();
    default:
        return {};
    }
}

void CMainComponent::captureSectionOpenness()
{
    const auto titles = propertyPanel.getSectionNames();
    // Matched by title, not position, because the group and sample sections may be absent. A
    // section not shown keeps its last stored state.
    for (int i = 0; i < titles.size(); ++i)
        for (int s = 0; s < kSectionCount; ++s)
            if (titles[i] == kSectionTitles[s])
                sectionOpen[(size_t) s] = propertyPanel.isSectionOpen(i);
}

void CMainComponent::rebuildPropertySheets()
{
    // Clearing the flag first makes a queued requestSheetRebuild skip its own rebuild. Openness is
    // captured before clear removes the sections, and the scroll position is restored afterwards.
    sheetRebuildPending = false;
    captureSectionOpenness();
    const int scroll = propertyPanel.getViewport().getViewPositionY();
    propertyPanel.clear();
    // Group and sample sheets only with a current group.
    const int sections = instrument.getCurrentGroup() != nullptr ? kSectionCount : 2;
    for (int s = 0; s < sections; ++s)
        propertyPanel.addSection(kSectionTitles[s], sheetRows(s), sectionOpen[(size_t) s]);
    propertyPanel.getViewport().setViewPosition(0, scroll);
}

void CMainComponent::refreshPropertyValues()
{
    propertyPanel.refreshAll();
}

void CMainComponent::requestSheetRebuild()
{
    // Many deletions before the queued call runs cause only one rebuild.
    if (sheetRebuildPending)
        return;
    sheetRebuildPending = true;
    juce::Component::SafePointer<CMainComponent> safe(this);
    juce::MessageManager::callAsync([safe] {
        // The SafePointer drops the call if the component is gone. The flag skips it if a direct
        // rebuild already ran.
        if (safe != nullptr && safe->sheetRebuildPending)
            safe->rebuildPropertySheets();
    });
}

bool CMainComponent::isPanelSectionOpen(int index) const
{
    if (!juce::isPositiveAndBelow(index, kPanelSections))
        return false;
    const auto titles = propertyPanel.getSectionNames();
    const int shown = titles.indexOf(kSectionTitles[index]);
    // Falls back to the stored state when the section is not shown.
    return shown >= 0 ? propertyPanel.isSectionOpen(shown) : sectionOpen[(size_t) index];
}

void CMainComponent::setPanelSectionOpen(int index, bool open)
{
    if (!juce::isPositiveAndBelow(index, kPanelSections))
        return;
    sectionOpen[(size_t) index] = open;
    const int shown = propertyPanel.getSectionNames().indexOf(kSectionTitles[index]);
    if (shown >= 0)
        propertyPanel.setSectionOpen(shown, open);
}

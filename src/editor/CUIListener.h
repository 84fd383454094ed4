#pragma once

class SampleGroup;
class SampleZone;

#include <juce_core/juce_core.h>

// What the editor views report after they changed the records in place (message
// thread only). The main component applies the recomputation each edit needs
// and refreshes the other views; views never call each other. Operation order
// is the slot order hosts bind by; no virtual destructor for the same reason.
class CUIListener
{
public:
    // note: the key under the pointer or -1; files: the paths to add, or empty
    // to let the user choose.
    virtual void addSamples(int note, const juce::StringArray& files) = 0;
    virtual void deleteSample(SampleZone* zone, bool confirm) = 0;
    virtual void removeGroup(SampleGroup* group) = 0;
    virtual void shiftGroup(SampleGroup* group, bool forward) = 0;
    virtual void toggleGroupSelection(SampleGroup* group) = 0;
    virtual void namesChanged() = 0;
    virtual void groupChanged() = 0;
    virtual void selectionChanged(bool fromTable) = 0;
    virtual void zonesEdited(bool rangesChanged) = 0;
    virtual void parametersEdited(bool groupLevel) = 0;
    virtual void reloadSelection() = 0;

protected:
    ~CUIListener() = default;
};

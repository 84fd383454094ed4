#pragma once

#include "model/AutoMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// The list shown before files mapped by name are added: each file with its
// note, key and velocity range, group and what decided its place. Files
// nothing placed (the manual values place them) and unreadable ones are listed
// too, so nothing disappears unseen.
class CAutoMapPreview : public juce::Component, private juce::TableListBoxModel
{
public:
    struct Line
    {
        enum class Kind
        {
            placed,     // by name, sampler chunk or pitch
            manual,     // placed by the dialog's manual values
            unreadable, // skipped
        };
        juce::String file, note, keys, velocity, group, decidedBy;
        Kind kind = Kind::placed;
    };

    // Placed files in the order their zones are added, then the manually
    // placed ones, then the unreadable ones. Round robins go to robinGroup.
    static std::vector<Line> linesFor(const AutoMapPlan& plan, OctaveConvention octaves, const std::string& group,
                                      const std::string& robinGroup);
    // "24 files: 22 by name, 2 by the manual values."
    static juce::String summary(const AutoMapPlan& plan);

    CAutoMapPreview(juce::String summary, std::vector<Line> lines);

    const juce::String& summaryText() const { return heading; }
    const std::vector<Line>& lines() const { return rows; }
    juce::TableListBox& table() { return list; }
    // The summary, then one line per file, tab-separated, for scripted runs.
    juce::String asText() const;

    void resized() override;

private:
    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    juce::String getCellTooltip(int row, int column) override;

    const juce::String& cell(int row, int column) const;

    juce::String heading;
    std::vector<Line> rows;
    juce::TableListBox list;
};

/*
 * linesFor and summary are static helpers that turn an AutoMapPlan into display Lines and a
 * one-line count. The constructor takes their results and shows the lines in a TableListBox whose
 * model is this component. paintCell and getCellTooltip read each cell's text through cell and
 * colour it by Line::Kind. asText gives the same content as plain text.
 */
#include "CAutoMapPreview.h"

#include "MissingSampleLocator.h"

#include <cmath>
#include <functional>

namespace
{
// Numbering starts at 1 because a table header does not accept a column id of 0.
enum Column
{
    fileColumn = 1,
    noteColumn,
    keysColumn,
    velocityColumn,
    groupColumn,
    decidedByColumn,
};

struct ColumnSpec
{
    Column id;
    const char* title;
    int width;
};
// The widths add up to 740 pixels; with the scroll bar the constructor makes the component 758
// wide.
constexpr ColumnSpec kColumns[] = {
    { fileColumn, "File", 190 },  { noteColumn, "Note", 70 },   { keysColumn, "Keys", 90 },
    { velocityColumn, "Velocity", 70 }, { groupColumn, "Group", 150 }, { decidedByColumn, "Decided by", 170 },
};
constexpr int kRowHeight = 20;
constexpr int kHeaderHeight = 24;
constexpr int kVisibleRows = 14;
constexpr int kScrollBarWidth = 18;
constexpr int kCellPadding = 4;

constexpr juce::uint32 kPlacedText = 0xff202020;
constexpr juce::uint32 kManualText = 0xff9a5a00;
constexpr juce::uint32 kUnreadableText = 0xffb00020;
constexpr juce::uint32 kOddRowBackground = 0xfff0f0f0;
constexpr juce::uint32 kEvenRowBackground = 0xffffffff;

constexpr const char* kManualValues = "manual values";
constexpr const char* kUnreadable = "unreadable: skipped";
constexpr const char* kRoundRobin = ", rr ";

juce::String text(const std::string& s)
{
    return juce::String::fromUTF8(s.c_str());
}

juce::String range(int low, int high, const std::function<juce::String(int)>& show)
{
    // Equal ends show one value. Otherwise the two ends are joined by a spaced en dash, so 36 and
    // 48 shown through a number formatter read as "36", dash, "48".
    return low == high ? show(low) : show(low) + " " + juce::String::charToString(0x2013) + " " + show(high);
}

juce::String decidedBy(const AutoMapRow& row)
{
    switch (row.rootFrom)
    {
        case RootSource::name:
        {
            juce::StringArray tokens;
            // Only the non-empty tokens of the parsed name are listed, separated by spaces, after
            // the description of the source.
            for (const std::string* token : { &row.name.noteToken, &row.name.velocityToken, &row.name.roundRobinToken })
                if (!token->empty())
                    tokens.add(text(*token));
            return juce::String(AutoMapping::describe(row.rootFrom)) + ": " + tokens.joinIntoString(" ");
        }
        case RootSource::pitch:
            // The frequency is shown with one decimal and the confidence as a rounded percent, so
            // 0.874 gives 87%.
            return juce::String(AutoMapping::describe(row.rootFrom)) + ": " + juce::String(row.frequency, 1) + " Hz, "
                   + juce::String((int) std::lround(row.confidence * 100.0f)) + "%";
        case RootSource::samplerChunk: return AutoMapping::describe(row.rootFrom);
        case RootSource::none: break;
    }
    // Reached for RootSource::none and for any value the switch does not return on.
    return kManualValues;
}
} // namespace

std::vector<CAutoMapPreview::Line> CAutoMapPreview::linesFor(const AutoMapPlan& plan, OctaveConvention octaves,
                                                             const std::string& group, const std::string& robinGroup)
{
    const SampleNameParser names(octaves);
    const auto noteName = [&](int note) { return text(names.noteName(note)); };
    const auto number = [](int value) { return juce::String(value); };

    std::vector<Line> lines, manual, unreadable;
    // Walks zoneOrder rather than rows, so placed lines come out in zone order; each index must be
    // valid in plan.rows. Rows are sorted into three lists, which are then appended as placed,
    // manual, unreadable.
    for (int index : plan.zoneOrder)
    {
        const AutoMapRow& row = plan.rows[(size_t) index];
        Line line;
        line.file = MissingSampleLocator::fileNameOf(text(row.path));
        // Unreadable rows get only the file name and the skipped note; their other cells stay
        // empty.
        if (!row.readable)
        {
            line.kind = Line::Kind::unreadable;
            line.decidedBy = kUnreadable;
            unreadable.push_back(std::move(line));
            continue;
        }
        line.kind = row.placed ? Line::Kind::placed : Line::Kind::manual;
        line.note = noteName(row.rootNote) + " (" + number(row.rootNote) + ")";
        line.keys = range(row.keyLow, row.keyHigh, noteName);
        line.velocity = range(row.velLow, row.velHigh, number);
        // roundRobin counts from 0 but is shown from 1: a value of 1 gives robinGroup followed by
        // ", rr 2".
        line.group = row.roundRobin >= 0 ? text(robinGroup) + kRoundRobin + number(row.roundRobin + 1) : text(group);
        line.decidedBy = decidedBy(row);
        (row.placed ? lines : manual).push_back(std::move(line));
    }
    lines.insert(lines.end(), std::make_move_iterator(manual.begin()), std::make_move_iterator(manual.end()));
    lines.insert(lines.end(), std::make_move_iterator(unreadable.begin()), std::make_move_iterator(unreadable.end()));
    return lines;
}

juce::String CAutoMapPreview::summary(const AutoMapPlan& plan)
{
    int byName = 0, byChunk = 0, byPitch = 0, manual = 0, unreadable = 0;
    // Counts all of plan.rows, not only those in zoneOrder. A placed row whose root came neither
    // from the name nor from a sampler chunk counts as by pitch.
    for (const AutoMapRow& row : plan.rows)
    {
        if (!row.readable)
            ++unreadable;
        else if (!row.placed)
            ++manual;
        else
            ++(row.rootFrom == RootSource::name ? byName : row.rootFrom == RootSource::samplerChunk ? byChunk : byPitch);
    }
    juce::StringArray parts;
    // Zero counts are left out, so a plan with no rows gives "0 files: .".
    const auto part = [&](int count, const juce::String& what) {
        if (count > 0)
            parts.add(juce::String(count) + " " + what);
    };
    part(byName, "by name");
    part(byChunk, "by sampler chunk");
    part(byPitch, "by pitch");
    part(manual, "by the manual values");
    part(unreadable, "unreadable (skipped)");
    const int files = (int) plan.rows.size();
    // For 24 rows, 22 by name and 2 manual, this gives "24 files: 22 by name, 2 by the manual
    // values."
    return juce::String(files) + (files == 1 ? " file: " : " files: ") + parts.joinIntoString(", ") + ".";
}

CAutoMapPreview::CAutoMapPreview(juce::String summary, std::vector<Line> lines)
    : heading(std::move(summary)), rows(std::move(lines))
{
    int width = kScrollBarWidth;
    for (const ColumnSpec& column : kColumns)
    {
        // Each column gets a minimum width of 40, no maximum (-1), and sorting disabled.
        list.getHeader().addColumn(column.title, column.id, column.width, 40, -1, juce::TableHeaderComponent::notSortable);
        width += column.width;
    }
    list.setHeaderHeight(kHeaderHeight);
    list.setRowHeight(kRowHeight);
    list.setModel(this);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colour(kEvenRowBackground));
    addAndMakeVisible(list);
    // The height fits the header, 14 rows and 2 pixels more: 24 + 280 + 2 = 306.
    setSize(width, kHeaderHeight + kVisibleRows * kRowHeight + 2);
}

void CAutoMapPreview::resized()
{
    list.setBounds(getLocalBounds());
}

juce::String CAutoMapPreview::asText() const
{
    juce::StringArray out(heading);
    for (const Line& l : rows)
        out.add(juce::StringArray { l.file, l.note, l.keys, l.velocity, l.group, l.decidedBy }.joinIntoString("\t"));
    return out.joinIntoString("\n");
}

int CAutoMapPreview::getNumRows()
{
    return (int) rows.size();
}

void CAutoMapPreview::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    // Selected rows take the text editor's highlight colour; the other rows alternate by parity.
    g.fillAll(selected ? findColour(juce::TextEditor::highlightColourId)
                       : juce::Colour(row % 2 != 0 ? kOddRowBackground : kEvenRowBackground));
}

void CAutoMapPreview::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    const Line::Kind kind = rows[(size_t) row].kind;
    g.setColour(juce::Colour(kind == Line::Kind::placed ? kPlacedText
                             : kind == Line::Kind::manual ? kManualText
                                                          : kUnreadableText));
    // The font is 70 % of the row height, 14 at 20-pixel rows. The final true lets drawText
    // shorten long text with an ellipsis.
    g.setFont((float) height * 0.7f);
    g.drawText(cell(row, column), kCellPadding, 0, width - 2 * kCellPadding, height, juce::Justification::centredLeft,
               true);
}

juce::String CAutoMapPreview::getCellTooltip(int row, int column)
{
    // Long names are cut in their cells.
    return row >= 0 && row < (int) rows.size() ? cell(row, column) : juce::String();
}

// Returns a reference into rows without a range check, so callers check the row first. Unknown
// column ids fall back to the file name.
const juce::String& CAutoMapPreview::cell(int row, int column) const
{
    const Line& l = rows[(size_t) row];
    switch (column)
    {
        case noteColumn: return l.note;
        case keysColumn: return l.keys;
        case velocityColumn: return l.velocity;
        case groupColumn: return l.group;
        case decidedByColumn: return l.decidedBy;
        default: return l.file;
    }
}

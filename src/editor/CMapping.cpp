/*
 * Draws the current group's zones on a 128 by 128 key by velocity grid and turns mouse, arrow key
 * and file drop input into zone range and selection edits. Geometry helpers map clamped ranges to
 * pixels and back, and the hit tests pick the zone and drag mode at a press. Painting goes through
 * an offscreen layer: updateLayer compares the zones now with those drawn last and redraws only
 * the areas that changed, and labels are cached as cropped images per zone. Edits write zone
 * params directly, then notify the listener with draggingEdit set so that dragEditGesture reports
 * the current press number. Edit paths first check editsRefused, since a file job may own the
 * instrument.
 */
#include "editor/CMapping.h"

#include "app/AppInfo.h"
#include "app/MessageBoxes.h"
#include "editor/CUIListener.h"
#include "engine/MSoundFile.h"
#include "model/MInstrument.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
// Asked by deleteSelection before any zone is removed.
constexpr const char* kDeleteSelectionQuestion = "Are you sure to remove the selected samples?";

int clampNote(int value)
{
    // Keeps values in the MIDI note range 0..127, whatever a damaged file stored.
    return std::clamp(value, 0, 127);
}

bool isBlackKey(int key)
{
    // The note's place within its octave, counting C as 0; places 1, 3, 6, 8 and 10 are the
    // sharps.
    switch (key % 12)
    {
    case 1: case 3: case 6: case 8: case 10:
        return true;
    default:
        return false;
    }
}

// Clamps the four range values and puts them in order the way the map's edits do:
// the low key follows the high key, the high velocity follows the low one.
void clampRanges(ZoneParams& p)
{
    // Example: keyLow 60 with keyHigh 40 ends as 40..40, and velLow 100 with velHigh 80 ends as
    // 100..100.
    p.keyLow = clampNote(p.keyLow);
    p.keyHigh = clampNote(p.keyHigh);
    p.velHigh = clampNote(p.velHigh);
    p.velLow = clampNote(p.velLow);
    if (p.keyHigh < p.keyLow)
        p.keyLow = p.keyHigh;
    if (p.velHigh < p.velLow)
        p.velHigh = p.velLow;
}

// The smallest rectangle holding every pixel that is not fully transparent.
juce::Rectangle<int> opaqueBounds(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    // Starts with an inverted box so the first opaque pixel sets all four edges; right stays -1
    // when none is found.
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Example: opaque pixels only at (3, 5) and (7, 9) give the box (3, 5, 5, 5); none at all
    // gives an empty rectangle.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// Moves the range [low, high] by delta, keeping its size, stopped at 0 and 127.
void shiftRange(int originLow, int originHigh, int delta, int32_t& low, int32_t& high)
{
    // Example: origin 10..20 with delta -15 gives 0..10; with delta +110 the high end would pass
    // 127, so it gives 117..127. Each case keeps the size.
    if (originLow + delta < 0)
    {
        low = 0;
        high = originHigh - originLow;
    }
    else if (originHigh + delta < 128)
    {
        low = originLow + delta;
        high = originHigh + delta;
    }
    else
    {
        high = 127;
        low = originLow - originHigh + 127;
    }
}
} // namespace

CMapping::Cells CMapping::cellsOf(const SampleZone& zone)
{
    // A copy: the stored params stay as they are, and only drawing and hit tests see the clamped
    // values.
    ZoneParams p = zone.params;
    clampRanges(p);
    return { p.keyLow, p.keyHigh, p.velLow, p.velHigh };
}

CMapping::CMapping(MInstrument* inst, CUIListener* l) : instrument(inst), listener(l)
{
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
}

SampleGroup* CMapping::currentGroup() const
{
    return instrument != nullptr ? instrument->getCurrentGroup() : nullptr;
}

SampleZone* CMapping::singleSelectedZone() const
{
    auto* group = currentGroup();
    return group != nullptr && group->selectionCount() == 1 ? group->selectionAt(0) : nullptr;
}

bool CMapping::editsRefused() const
{
    // A file job owns the instrument while it runs.
    return instrument == nullptr || instrument->busy.load();
}

// --- Geometry ---

juce::Rectangle<int> CMapping::zoneRectangle(const SampleZone& zone) const
{
    const auto c = cellsOf(zone);
    const float kw = keyWidth();
    const float vh = velocityHeight();
    // Velocity 127 is the top row, hence the y from 127 - velHigh. Example: width 256 gives kw 2,
    // so keys 60..61 give x 121 and width 5.
    return { (int) ((float) c.keyLow * kw + 1.0f), (int) ((float) (127 - c.velHigh) * vh),
             (int) ((float) (c.keyHigh - c.keyLow + 1) * kw + 1.0f), (int) ((float) (c.velHigh - c.velLow + 1) * vh) };
}

int CMapping::keyAt(float x) const
{
    const float kw = keyWidth();
    // Truncates and does not clamp: x past the right edge gives keys above 127. Callers that need
    // a note clamp it, and dragZone relies on clampRanges.
    return kw > 0.0f ? (int) (x / kw) : 0;
}

int CMapping::velocityAt(float y) const
{
    // The row under the point: row r (from the top) is drawn for velocity 127 - r.
    const float vh = velocityHeight();
    // Example: height 256 gives vh 2, so y 0 or 1 gives 127 and y 255 gives 0; points outside are
    // clamped.
    return vh > 0.0f ? std::clamp(127 - (int) std::floor(y / vh), 0, 127) : 0;
}

SampleZone* CMapping::zoneAt(juce::Point<float> point) const
{
    auto* group = currentGroup();
    if (group == nullptr)
        return nullptr;
    const int key = keyAt(point.x);
    const int velocity = velocityAt(point.y);
    for (const auto& zone : group->allZones())
    {
        // Uses the same clamped cells as drawing, so a hit matches what is seen.
        const auto c = cellsOf(*zone);
        if (key >= c.keyLow && key <= c.keyHigh && velocity >= c.velLow && velocity <= c.velHigh)
            return zone.get();
    }
    return nullptr;
}

int CMapping::edgeTest(juce::Point<float> point) const
{
    // Edges and moves apply only when exactly one zone is selected.
    const auto* zone = singleSelectedZone();
    if (zone == nullptr)
        return none;
    const auto r = zoneRectangle(*zone);
    const int px = (int) point.x;
    const int py = (int) point.y;
    // Points more than kEdgeSlop pixels outside the zone's rectangle do nothing.
    if (!r.expanded(kEdgeSlop).contains(px, py))
        return none;
    // The inside, at least kEdgeSlop pixels from every edge, moves the zone. The remaining ring is
    // tested top, bottom, left, right in that order, so a corner resolves to a velocity edge.
    if (r.reduced(kEdgeSlop).contains(px, py))
        return move;
    if (std::abs(py - r.getY()) <= kEdgeSlop)
        return highVelocityEdge;
    if (std::abs(py - r.getBottom()) <= kEdgeSlop)
        return lowVelocityEdge;
    if (std::abs(px - r.getX()) <= kEdgeSlop)
        return lowKeyEdge;
    if (std::abs(px - r.getRight()) <= kEdgeSlop)
        return highKeyEdge;
    return none;
}

// --- Paint ---

void CMapping::paint(juce::Graphics& g)
{
    // While a file job replaces the groups the last drawing stands; the view
    // is refreshed when the job has ended.
    if (!editsRefused())
        updateLayer();
    // The layer is copied even when updateLayer was skipped, so the last drawing stays on screen.
    g.drawImageAt(layer, 0, 0);
    if (rubberBanding)
    {
        g.setColour(juce::Colour(rubberBandColour));
        g.drawRect(rubberBand, 2);
    }
    g.setColour(juce::Colour(borderColour));
    g.drawRect(getLocalBounds(), 1);
}

std::vector<CMapping::DrawnZone> CMapping::zonesToDraw() const
{
    std::vector<DrawnZone> now;
    auto* group = currentGroup();
    if (group == nullptr)
        return now;
    std::unordered_set<const SampleZone*> selected;
    for (int i = 0; i < group->selectionCount(); ++i)
        selected.insert(group->selectionAt(i));
    // Draw order is list order, so later zones cover earlier ones.
    now.reserve((size_t) group->zoneCount());
    for (const auto& zone : group->allZones())
        now.push_back({ zone.get(), zone->source(), zoneRectangle(*zone), selected.count(zone.get()) != 0 });
    return now;
}

void CMapping::updateLayer()
{
    auto now = zonesToDraw();
    // A missing or resized layer, another group or a moved drop key column means everything is
    // redrawn.
    bool full = !layer.isValid() || layer.getWidth() != getWidth() || layer.getHeight() != getHeight()
                || layerGroup != currentGroup() || layerDropKey != dropKey;
    juce::RectangleList<int> dirty;
    if (!full)
    {
        // What changed since the layer was drawn: zones that left, arrived,
        // moved, changed selection or source. Zones kept must keep their order,
        // or overlaps would stack differently.
        std::unordered_map<const SampleZone*, size_t> before;
        before.reserve(drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            before.emplace(drawn[i].zone, i);
        // Kept zones must come in rising old index; lastIndex holds the last one seen.
        size_t lastIndex = 0;
        bool first = true;
        for (const auto& z : now)
        {
            const auto found = before.find(z.zone);
            if (found == before.end())
            {
                // A zone not drawn before dirties its new area.
                dirty.add(z.area.expanded(1));
                continue;
            }
            const auto& old = drawn[found->second];
            // A kept zone whose old index is below the previous one means the order changed.
            if (!first && found->second < lastIndex)
            {
                full = true;
                break;
            }
            first = false;
            lastIndex = found->second;
            // A zone that moved, changed selection or source dirties both the area it left and the
            // one it covers.
            if (old.area != z.area || old.selected != z.selected || old.source != z.source)
            {
                dirty.add(old.area.expanded(1));
                dirty.add(z.area.expanded(1));
            }
            // Erased so that whatever is left afterwards is the zones that are gone.
            before.erase(found);
        }
        for (const auto& gone : before)
            dirty.add(drawn[gone.second].area.expanded(1));
        // Past a few areas, clipping to all of them costs more than drawing everything.
        if (dirty.getNumRectangles() > kMaxDirtyAreas)
            full = true;
    }
    // Drawn is updated even when nothing gets redrawn, so the next compare starts from this state.
    drawn = std::move(now);
    if (!full && dirty.isEmpty())
        return;

    // Reallocated only when the size changed or no layer exists, and at least one pixel each way.
    if (full && (!layer.isValid() || layer.getWidth() != getWidth() || layer.getHeight() != getHeight()))
        layer = juce::Image(juce::Image::ARGB, std::max(1, getWidth()), std::max(1, getHeight()), false);
    layerGroup = currentGroup();
    layerDropKey = dropKey;
    juce::Graphics lg(layer);
    // Clipped to the dirty areas: paintLayer still draws the background and grid, but only those
    // pixels change.
    if (!full)
        lg.reduceClipRegion(dirty);
    paintLayer(lg, full);
}

void CMapping::paintLayer(juce::Graphics& g, bool full)
{
    g.fillAll(juce::Colour(backgroundColour));
    const float kw = keyWidth();
    const int h = getHeight();
    // For each key: a one pixel grid line at its left edge, a filled column for the drop key, and
    // a tint over black keys.
    for (int k = 0; k < 128; ++k)
    {
        const int x = (int) ((float) k * kw);
        g.setColour(juce::Colour(gridColour));
        if (k == dropKey)
            g.fillRect(x, 0, (int) kw, h);
        g.fillRect(x, 0, 1, h);
        if (isBlackKey(k))
        {
            g.setColour(juce::Colour(blackKeyColour));
            g.fillRect(x, 0, (int) kw, h);
        }
    }

    // Labels stamped with this number were used in this paint.
    ++paintCount;
    // A partial update (a dragged zone) skips the zones it cannot touch.
    const auto clip = g.getClipBounds();
    // The one pixel padding matches the padding of the dirty areas.
    for (const auto& z : drawn)
        if (z.area.expanded(1).intersects(clip))
            drawZone(g, *z.zone, z.area, z.selected);
    // Labels of zones gone go after a full update.
    if (full)
        std::erase_if(labels, [this](const auto& entry) { return entry.second.lastPaint != paintCount; });
}

void CMapping::drawZone(juce::Graphics& g, const SampleZone& zone, juce::Rectangle<int> r, bool selected)
{
    g.setColour(juce::Colour(selected ? selectedZoneFill : zoneFill));
    g.fillRect(r);
    g.setColour(juce::Colour(selected ? selectedZoneOutline : zoneOutline));
    g.drawRect(r, 1);

    // A zone too short for its label draws none.
    if (r.getWidth() < kMinLabelWidth || r.getHeight() <= 5 || zone.source() == nullptr)
        return;
    const auto& label = labelImage(zone, r);
    if (!label.offset.isEmpty())
        g.drawImageAt(label.image, r.getX() + label.offset.getX(), r.getY() + label.offset.getY());
}

const CMapping::Label& CMapping::labelImage(const SampleZone& zone, juce::Rectangle<int> r)
{
    // Creates the entry on first use; the stamp keeps it past the pruning in paintLayer.
    auto& label = labels[&zone];
    label.lastPaint = paintCount;
    const auto text = juce::String::fromUTF8(zone.source()->fileName().c_str());
    // The cached image is reused while the zone's size and text stay the same.
    if (label.image.isValid() && label.width == r.getWidth() && label.height == r.getHeight() && label.text == text)
        return label;

    label.text = text;
    label.width = r.getWidth();
    label.height = r.getHeight();
    label.image = juce::Image(juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
    juce::Graphics lg(label.image);
    // Laid out across the zone's height, then turned to read upwards from the
    // zone's lower left corner.
    lg.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                        .translated(0.0f, (float) r.getHeight()));
    lg.setColour(juce::Colour(zoneTextColour));
    lg.setFont(kLabelFontHeight);
    lg.drawFittedText(text, 2, 0, r.getHeight() - 5, r.getWidth(),
                      juce::Justification(juce::Justification::right | juce::Justification::top
                                          | juce::Justification::verticallyCentred),
                      2);
    // Kept only as large as the text: most of a zone's area holds none.
    label.offset = opaqueBounds(label.image);
    if (label.offset != label.image.getBounds())
    {
        // At least one pixel each way; an empty offset makes drawZone skip the image.
        juce::Image cropped(juce::Image::ARGB, std::max(1, label.offset.getWidth()),
                            std::max(1, label.offset.getHeight()), true);
        juce::Graphics(cropped).drawImageAt(label.image, -label.offset.getX(), -label.offset.getY());
        label.image = cropped;
    }
    return label;
}

void CMapping::zonesChanged()
{
    // The drag repaints its own area; paint finds what changed either way.
    if (!draggingEdit)
        repaint();
}

// --- Mouse ---

SampleZone* CMapping::selectAt(juce::Point<float> point, bool toggle)
{
    auto* group = currentGroup();
    auto* zone = zoneAt(point);
    if (group == nullptr || zone == nullptr)
        return nullptr;
    // With toggle the zone's membership flips; without it the zone becomes the only selection.
    if (toggle && group->isSelected(zone))
        group->deselect(zone);
    else if (toggle)
        group->addToSelection(zone);
    else
        group->selectOnly(zone);
    repaint();
    listener->selectionChanged(false);
    return zone;
}

void CMapping::mouseMove(const juce::MouseEvent& e)
{
    switch (edgeTest(e.position))
    {
    case move:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case highVelocityEdge:
    case lowVelocityEdge:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    case lowKeyEdge:
    case highKeyEdge:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
}

void CMapping::mouseDown(const juce::MouseEvent& e)
{
    if (editsRefused())
        return;
    // Each press starts a new gesture number, and clearing nudgedZones makes the next arrow press
    // start a new run.
    ++pressCount;
    nudgedZones.clear();
    dragMode = edgeTest(e.position);
    if (dragMode != none)
    {
        pressPoint = e.position;
        // edgeTest returns a mode only when a single zone is selected, so the zone exists. Moves
        // are measured from these cells at the press, not from the current ones.
        dragOrigin = cellsOf(*singleSelectedZone());
        return;
    }
    // A press off every zone clears the selection, even with Shift, and starts a rubber band.
    if (selectAt(e.position, e.mods.isShiftDown()) == nullptr)
    {
        if (auto* group = currentGroup())
        {
            group->clearSelection();
            listener->selectionChanged(false);
        }
        rubberBand = {};
        pressPoint = e.position;
        rubberBanding = true;
        repaint();
    }
}

void CMapping::mouseDrag(const juce::MouseEvent& e)
{
    if (editsRefused())
        return;
    if (dragMode != none)
    {
        // The zone is fetched again, since the selection may have changed since the press.
        if (auto* zone = singleSelectedZone())
            dragZone(*zone, e.position);
        return;
    }
    if (rubberBanding)
    {
        const auto a = pressPoint.toInt();
        const auto b = e.position.toInt();
        // Normalised so that dragging in any direction gives a positive size.
        rubberBand = { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y) };
        repaint();
    }
}

void CMapping::dragZone(SampleZone& zone, juce::Point<float> point)
{
    auto& p = zone.params;
    const ZoneParams before = p;
    const auto oldArea = zoneRectangle(zone);
    const float kw = keyWidth();
    const float vh = velocityHeight();
    switch (dragMode)
    {
    case lowKeyEdge:
        p.keyLow = keyAt(point.x);
        break;
    case highKeyEdge:
        p.keyHigh = keyAt(point.x);
        break;
    case highVelocityEdge:
        p.velHigh = velocityAt(point.y);
        break;
    case lowVelocityEdge:
        p.velLow = velocityAt(point.y);
        break;
    case move:
    {
        // Whole cells from the press point, truncated; y is reversed because velocity rises
        // upwards. Example: kw 2 and 7 pixels to the right give dk 3.
        const int dk = (int) ((point.x - pressPoint.x) / kw);
        const int dv = (int) ((pressPoint.y - point.y) / vh);
        shiftRange(dragOrigin.keyLow, dragOrigin.keyHigh, dk, p.keyLow, p.keyHigh);
        shiftRange(dragOrigin.velLow, dragOrigin.velHigh, dv, p.velLow, p.velHigh);
        break;
    }
    default:
        return;
    }
    // An edge dragged past the opposite one collapses the zone. Example: keys 60..80 with the high
    // edge dragged to 30 give 30..30.
    clampRanges(p);
    // Moves within one cell change nothing, so they neither repaint nor notify.
    if (p.keyLow == before.keyLow && p.keyHigh == before.keyHigh && p.velLow == before.velLow
        && p.velHigh == before.velHigh)
        return;
    repaint(oldArea.getUnion(zoneRectangle(zone)).expanded(kEdgeSlop));
    // Set only during the listener call, so dragEditGesture returns the press number and
    // zonesChanged skips the full repaint.
    const juce::ScopedValueSetter<bool> dragging(draggingEdit, true);
    listener->zonesEdited(true);
}

void CMapping::mouseUp(const juce::MouseEvent&)
{
    dragMode = none;
    if (!rubberBanding)
        return;
    rubberBanding = false;
    if (auto* group = currentGroup(); group != nullptr && !editsRefused())
    {
        for (const auto& zone : group->allZones())
        {
            const auto r = zoneRectangle(*zone);
            // Adds to the selection. A click without a drag leaves an empty band, which selects
            // nothing.
            if (!r.isEmpty() && !rubberBand.isEmpty() && r.intersects(rubberBand))
                group->addToSelection(zone.get());
        }
        listener->selectionChanged(false);
    }
    repaint();
}

void CMapping::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (editsRefused() || currentGroup() == nullptr)
        return;
    // Double click on a zone selects only it and passes it to deleteSample; on empty space,
    // addSamples gets the clicked key and an empty file list.
    if (auto* zone = selectAt(e.position, false))
        listener->deleteSample(zone, true);
    else
        listener->addSamples(std::clamp(keyAt(e.position.x), 0, 127), {});
}

// --- Keys ---

bool CMapping::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Delete and Backspace are consumed even when nothing is removed.
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        deleteSelection();
        return true;
    }
    // Left and right move keys; up raises velocity, down lowers it.
    if (code == juce::KeyPress::leftKey)
        nudgeSelection(-1, 0);
    else if (code == juce::KeyPress::rightKey)
        nudgeSelection(1, 0);
    else if (code == juce::KeyPress::upKey)
        nudgeSelection(0, 1);
    else if (code == juce::KeyPress::downKey)
        nudgeSelection(0, -1);
    else
        return false;
    return true;
}

void CMapping::deleteSelection()
{
    auto* group = currentGroup();
    if (group == nullptr || editsRefused())
        return;
    const int answer = messageboxes::ask(juce::MessageBoxIconType::QuestionIcon, appinfo::kProductName,
                                         kDeleteSelectionQuestion, { "OK", "Cancel" });
    // 0 is the first button, OK. The group is checked again because the current group may differ
    // by the time the box returns.
    if (answer != 0 || currentGroup() != group)
        return;
    // The selection is copied first, so removing zones through the listener cannot disturb the
    // loop.
    std::vector<SampleZone*> doomed;
    for (int i = 0; i < group->selectionCount(); ++i)
        doomed.push_back(group->selectionAt(i));
    for (auto* zone : doomed)
        listener->deleteSample(zone, false);
}

void CMapping::nudgeSelection(int keys, int velocities)
{
    auto* group = currentGroup();
    if (group == nullptr || editsRefused() || group->selectionCount() == 0)
        return;
    for (int i = 0; i < group->selectionCount(); ++i)
    {
        auto& p = group->selectionAt(i)->params;
        // Clamped before shifting, so damaged values do not drift further. Example: keys 120..127
        // nudged right become 121..128, and clampRanges cuts that to 121..127.
        p.keyLow = clampNote(p.keyLow) + keys;
        p.keyHigh = clampNote(p.keyHigh) + keys;
        p.velHigh = clampNote(p.velHigh) + velocities;
        p.velLow = clampNote(p.velLow) + velocities;
        clampRanges(p);
    }
    // A new selection, or a pause, starts a new run (a new press number).
    std::vector<const SampleZone*> zones;
    for (int i = 0; i < group->selectionCount(); ++i)
        zones.push_back(group->selectionAt(i));
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right across a counter wrap. After a mouse press nudgedZones is
    // empty, so the first arrow press always starts a new run.
    if (zones != nudgedZones || now - lastNudgeMs > kNudgeRunMs)
        ++pressCount;
    nudgedZones = std::move(zones);
    lastNudgeMs = now;
    // Set only during the listener call, as in dragZone.
    const juce::ScopedValueSetter<bool> nudging(draggingEdit, true);
    listener->zonesEdited(true);
}

// --- Files ---

bool CMapping::isInterestedInFileDrag(const juce::StringArray&)
{
    // Accepts any files; what they hold is left to the listener.
    return true;
}

void CMapping::setDropKey(int key)
{
    // A changed drop key also differs from layerDropKey, so the next paint redraws the whole
    // layer.
    if (dropKey != key)
    {
        dropKey = key;
        repaint();
    }
}

void CMapping::fileDragEnter(const juce::StringArray&, int x, int)
{
    setDropKey(keyAt((float) x));
}

void CMapping::fileDragMove(const juce::StringArray&, int x, int)
{
    setDropKey(keyAt((float) x));
}

void CMapping::fileDragExit(const juce::StringArray&)
{
    // -1 matches no key, so no column is highlighted.
    setDropKey(-1);
}

void CMapping::filesDropped(const juce::StringArray& files, int x, int)
{
    setDropKey(-1);
    // The import may ask questions in modal boxes: not inside the drop callback.
    const int note = std::clamp(keyAt((float) x), 0, 127);
    // The component may be gone by the time the call runs, so the pointer and the edit checks are
    // tested again then.
    juce::Component::SafePointer<CMapping> safe(this);
    juce::MessageManager::callAsync([safe, note, files] {
        if (safe != nullptr && !safe->editsRefused() && safe->currentGroup() != nullptr)
            safe->listener->addSamples(note, files);
    });
}

/*
 * Builds the toolbar icons as vector drawables on a 24 x 24 grid: small path helpers give the
 * shared shapes, the Icon builder stacks filled and stroked paths into one composite, and create
 * maps each command id to its drawing.
 */
#include "app/ToolbarIcons.h"

#include "app/CommandIds.h"

namespace toolbaricons
{
namespace
{
// kInk is the default stroke colour, so every outlined shape gets a dark edge.
const juce::Colour kInk(0xFF37474F);
const juce::Colour kPaper(0xFFFFFFFF);
const juce::Colour kBlue(0xFF4A90D9);
const juce::Colour kGreen(0xFF43A047);
const juce::Colour kAmber(0xFFF5B942);
const juce::Colour kPurple(0xFF8E6BBF);

// Each call adds one child drawable; later children paint over earlier ones, so the call order
// decides which shape lies on top.
class Icon
{
public:
    Icon() : composite(std::make_unique<juce::DrawableComposite>()) {}

    Icon& fill(const juce::Path& p, juce::Colour c)
    {
        auto d = std::make_unique<juce::DrawablePath>();
        d->setPath(p);
        d->setFill(c);
        composite->addAndMakeVisible(d.release());
        return *this;
    }

    Icon& stroke(const juce::Path& p, float width = 1.5f, juce::Colour c = kInk)
    {
        auto d = std::make_unique<juce::DrawablePath>();
        d->setPath(p);
        // A transparent fill keeps a stroked path from also being filled.
        d->setFill(juce::Colours::transparentBlack);
        d->setStrokeFill(c);
        d->setStrokeType(juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        composite->addAndMakeVisible(d.release());
        return *this;
    }

    // The fill goes in first so that the ink edge is drawn over it.
    Icon& outlined(const juce::Path& p, juce::Colour c, float width = 1.5f) { return fill(p, c).stroke(p, width); }

    std::unique_ptr<juce::Drawable> done()
    {
        // Every icon gets the same 24-unit box, so all of them scale alike; after this the builder
        // holds nothing and must not be used again.
        composite->setBoundingBox(juce::Rectangle<float>(0.0f, 0.0f, 24.0f, 24.0f));
        return std::move(composite);
    }

private:
    std::unique_ptr<juce::DrawableComposite> composite;
};

// A sheet with its top-right corner cut from (14.5, 2.5) to (19, 7); fold draws the crease of that
// corner.
juce::Path page()
{
    juce::Path p;
    p.startNewSubPath(5.0f, 2.5f);
    p.lineTo(14.5f, 2.5f);
    p.lineTo(19.0f, 7.0f);
    p.lineTo(19.0f, 21.5f);
    p.lineTo(5.0f, 21.5f);
    p.closeSubPath();
    return p;
}

juce::Path fold()
{
    juce::Path p;
    p.startNewSubPath(14.5f, 2.5f);
    p.lineTo(14.5f, 7.0f);
    p.lineTo(19.0f, 7.0f);
    return p;
}

// Two strokes of length 2r crossing at (cx, cy); with r at 3.5 the cross spans 7 units.
juce::Path plus(float cx, float cy, float r)
{
    juce::Path p;
    p.startNewSubPath(cx - r, cy);
    p.lineTo(cx + r, cy);
    p.startNewSubPath(cx, cy - r);
    p.lineTo(cx, cy + r);
    return p;
}

// A square with its top-right corner cut off.
juce::Path disk()
{
    juce::Path p;
    p.startNewSubPath(3.5f, 3.5f);
    p.lineTo(17.0f, 3.5f);
    p.lineTo(20.5f, 7.0f);
    p.lineTo(20.5f, 20.5f);
    p.lineTo(3.5f, 20.5f);
    p.closeSubPath();
    return p;
}

std::unique_ptr<juce::Drawable> newIcon()
{
    return Icon().outlined(page(), kPaper).stroke(fold()).stroke(plus(12.0f, 14.0f, 3.5f), 1.8f, kGreen).done();
}

std::unique_ptr<juce::Drawable> openIcon()
{
    // The back of the folder, with a tab rising between x 9 and x 11.
    juce::Path back;
    back.startNewSubPath(2.5f, 5.0f);
    back.lineTo(9.0f, 5.0f);
    back.lineTo(11.0f, 7.5f);
    back.lineTo(20.0f, 7.5f);
    back.lineTo(20.0f, 19.5f);
    back.lineTo(2.5f, 19.5f);
    back.closeSubPath();
    juce::Path front;
    // The front flap, slanting up from the bottom-left to the right, drawn over the back.
    front.startNewSubPath(2.5f, 19.5f);
    front.lineTo(6.0f, 10.5f);
    front.lineTo(22.5f, 10.5f);
    front.lineTo(20.0f, 19.5f);
    front.closeSubPath();
    return Icon().outlined(back, kAmber.darker(0.2f)).outlined(front, kAmber).done();
}

std::unique_ptr<juce::Drawable> saveIcon(bool asNew)
{
    juce::Path shutter;
    shutter.addRectangle(7.0f, 3.5f, 9.0f, 5.5f);
    juce::Path label;
    label.addRoundedRectangle(6.5f, 12.5f, 11.0f, 8.0f, 1.0f);
    Icon icon;
    icon.outlined(disk(), kBlue).outlined(shutter, kPaper, 1.2f).outlined(label, kPaper, 1.2f);
    // Save As adds a pencil across the bottom-right corner, reaching past the disk's edge to x
    // 23.7.
    if (asNew)
    {
        juce::Path pencil;
        pencil.startNewSubPath(13.0f, 22.0f);
        pencil.lineTo(13.8f, 18.8f);
        pencil.lineTo(21.5f, 11.0f);
        pencil.lineTo(23.7f, 13.2f);
        pencil.lineTo(16.0f, 21.0f);
        pencil.closeSubPath();
        icon.outlined(pencil, kAmber, 1.2f);
    }
    return icon.done();
}

std::unique_ptr<juce::Drawable> exportIcon()
{
    juce::Path box;
    // An open path: the gap from (13, 4) round to (20, 11) leaves the top-right corner free for
    // the arrow.
    box.startNewSubPath(13.0f, 4.0f);
    box.lineTo(4.0f, 4.0f);
    box.lineTo(4.0f, 20.0f);
    box.lineTo(20.0f, 20.0f);
    box.lineTo(20.0f, 11.0f);
    juce::Path arrow;
    arrow.startNewSubPath(10.0f, 14.0f);
    arrow.lineTo(20.5f, 3.5f);
    arrow.startNewSubPath(14.5f, 3.5f);
    arrow.lineTo(20.5f, 3.5f);
    arrow.lineTo(20.5f, 9.5f);
    juce::Path body;
    // The full square is filled white under the open outline.
    body.addRectangle(4.0f, 4.0f, 16.0f, 16.0f);
    return Icon().fill(body, kPaper).stroke(box).stroke(arrow, 2.0f, kGreen).done();
}

std::unique_ptr<juce::Drawable> pluginIcon()
{
    juce::Path body;
    body.addRoundedRectangle(6.0f, 8.0f, 12.0f, 8.0f, 2.0f);
    juce::Path prongs;
    prongs.startNewSubPath(9.5f, 8.0f);
    prongs.lineTo(9.5f, 3.0f);
    prongs.startNewSubPath(14.5f, 8.0f);
    prongs.lineTo(14.5f, 3.0f);
    juce::Path cable;
    cable.startNewSubPath(12.0f, 16.0f);
    cable.cubicTo(12.0f, 21.0f, 18.0f, 18.0f, 19.5f, 22.0f);
    // The prongs are drawn first so that the body covers their lower ends at y 8.
    return Icon().stroke(prongs, 2.0f).outlined(body, kPurple).stroke(cable, 1.8f).done();
}

std::unique_ptr<juce::Drawable> guiEditorIcon()
{
    juce::Path panel;
    panel.addRoundedRectangle(2.5f, 4.0f, 19.0f, 16.0f, 2.0f);
    juce::Path knob;
    knob.addEllipse(5.0f, 7.5f, 8.0f, 8.0f);
    juce::Path pointer;
    // Starts at the knob's centre, (9, 11.5), and points up and to the right.
    pointer.startNewSubPath(9.0f, 11.5f);
    pointer.lineTo(11.5f, 8.5f);
    juce::Path slot;
    slot.startNewSubPath(17.0f, 7.0f);
    slot.lineTo(17.0f, 17.0f);
    juce::Path thumb;
    // Centred on the slot line at x 17.
    thumb.addRectangle(15.0f, 12.0f, 4.0f, 2.5f);
    return Icon()
        .outlined(panel, kPaper)
        .outlined(knob, kBlue, 1.2f)
        .stroke(pointer, 1.4f, kPaper)
        .stroke(slot, 1.2f)
        .outlined(thumb, kAmber, 1.0f)
        .done();
}

std::unique_ptr<juce::Drawable> addGroupIcon()
{
    Icon icon;
    // Counts down so that the top layer (i 0, y 5) is drawn last, over the layers at y 9 and y 13,
    // which grow lighter with depth.
    for (int i = 2; i >= 0; --i)
    {
        juce::Path layer;
        const float y = 5.0f + (float) i * 4.0f;
        layer.startNewSubPath(2.5f, y + 3.0f);
        layer.lineTo(10.0f, y);
        layer.lineTo(17.5f, y + 3.0f);
        layer.lineTo(10.0f, y + 6.0f);
        layer.closeSubPath();
        icon.outlined(layer, i == 0 ? kBlue : kBlue.brighter(0.4f * (float) i), 1.2f);
    }
    return icon.stroke(plus(19.0f, 18.5f, 3.5f), 2.0f, kGreen).done();
}

std::unique_ptr<juce::Drawable> addSamplesIcon()
{
    juce::Path wave;
    wave.startNewSubPath(2.0f, 12.0f);
    const float heights[] = { 3.0f, 7.0f, 4.0f, 9.0f, 5.0f, 8.0f, 2.5f };
    for (int i = 0; i < 7; ++i)
    {
        // Spike i rises to 12 minus its height at x and falls to 12 plus its height one unit
        // later; for i 3 that is (9.5, 3) and then (10.5, 21).
        const float x = 3.5f + (float) i * 2.0f;
        wave.lineTo(x, 12.0f - heights[i]);
        wave.lineTo(x + 1.0f, 12.0f + heights[i]);
    }
    // The last spike ends at x 16.5, so the line returns to the centre line at 17.5.
    wave.lineTo(17.5f, 12.0f);
    return Icon().stroke(wave, 1.3f, kBlue.darker(0.3f)).stroke(plus(19.5f, 18.5f, 3.5f), 2.0f, kGreen).done();
}

std::unique_ptr<juce::Drawable> toggleViewIcon()
{
    juce::Path grid;
    grid.addRectangle(3.0f, 3.5f, 18.0f, 17.0f);
    juce::Path lines;
    for (int i = 1; i < 3; ++i)
    {
        // Two lines at x 9 and x 15 split the 18-wide grid into three columns of 6.
        const float x = 3.0f + 6.0f * (float) i;
        lines.startNewSubPath(x, 3.5f);
        lines.lineTo(x, 20.5f);
    }
    for (int i = 1; i < 4; ++i)
    {
        // Three lines at y 7.75, 12 and 16.25 split the 17-high grid into four rows of 4.25.
        const float y = 3.5f + 4.25f * (float) i;
        lines.startNewSubPath(3.0f, y);
        lines.lineTo(21.0f, y);
    }
    juce::Path zone;
    // Fills exactly the second and third rows of the middle column.
    zone.addRectangle(9.0f, 7.75f, 6.0f, 8.5f);
    // Paper first, then the zone, then the inner lines, and the outline last.
    return Icon().fill(grid, kPaper).fill(zone, kBlue.withAlpha(0.7f)).stroke(lines, 1.0f).stroke(grid).done();
}

std::unique_ptr<juce::Drawable> preferencesIcon()
{
    juce::Path gear;
    const int teeth = 8;
    const float cx = 12.0f, cy = 12.0f, outer = 9.5f, inner = 7.0f;
    // 32 points, four per tooth: steps 1 and 2 of each four sit on the outer radius and steps 0
    // and 3 on the inner, giving 8 flat-topped teeth.
    for (int i = 0; i < teeth * 4; ++i)
    {
        const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 4);
        const float r = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        // Sine for x and minus cosine for y measure the angle clockwise from the top, so point 0
        // is at (12, 5).
        const float x = cx + r * std::sin(angle);
        const float y = cy - r * std::cos(angle);
        if (i == 0)
            gear.startNewSubPath(x, y);
        else
            gear.lineTo(x, y);
    }
    gear.closeSubPath();
    juce::Path hole;
    hole.addEllipse(cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    return Icon().outlined(gear, juce::Colour(0xFF90A4AE), 1.2f).outlined(hole, kPaper, 1.2f).done();
}

std::unique_ptr<juce::Drawable> aboutIcon()
{
    juce::Path circle;
    circle.addEllipse(2.5f, 2.5f, 19.0f, 19.0f);
    juce::Path dot;
    // A dot centred at (12, 7.4) above a stem from y 11 to y 17.5, both white on the blue disc.
    dot.addEllipse(10.6f, 6.0f, 2.8f, 2.8f);
    juce::Path stem;
    stem.startNewSubPath(12.0f, 11.0f);
    stem.lineTo(12.0f, 17.5f);
    return Icon().outlined(circle, kBlue).fill(dot, kPaper).stroke(stem, 2.6f, kPaper).done();
}
// A curved arrow turning back (undo) or forward (redo).
std::unique_ptr<juce::Drawable> undoRedoIcon(bool forward)
{
    juce::Path arc;
    arc.startNewSubPath(5.0f, 10.0f);
    arc.cubicTo(8.0f, 5.0f, 17.0f, 5.0f, 19.5f, 11.0f);
    arc.cubicTo(21.0f, 15.0f, 18.0f, 19.0f, 13.0f, 19.0f);
    juce::Path head;
    head.addTriangle(2.5f, 5.0f, 9.5f, 11.5f, 2.0f, 13.0f);
    if (forward)
    {
        // Maps x to 24 - x, a flip inside the icon box; the arc's start at x 5 moves to x 19.
        const auto mirror = juce::AffineTransform::scale(-1.0f, 1.0f).translated(24.0f, 0.0f);
        arc.applyTransform(mirror);
        head.applyTransform(mirror);
    }
    return Icon().stroke(arc, 2.4f, kBlue).fill(head, kBlue).done();
}
} // namespace

std::unique_ptr<juce::Drawable> create(int commandId)
{
    switch (commandId)
    {
    case commands::newDocument: return newIcon();
    case commands::open: return openIcon();
    case commands::save: return saveIcon(false);
    case commands::saveAs: return saveIcon(true);
    case commands::exportInstrument: return exportIcon();
    case commands::generatePlugin: return pluginIcon();
    case commands::playerGuiEditor: return guiEditorIcon();
    case commands::addGroup: return addGroupIcon();
    case commands::addSamples: return addSamplesIcon();
    case commands::toggleTableMapView: return toggleViewIcon();
    case commands::preferences: return preferencesIcon();
    case commands::about: return aboutIcon();
    case commands::undo: return undoRedoIcon(false);
    case commands::redo: return undoRedoIcon(true);
    // Any other id gets no drawable.
    default: return nullptr;
    }
}
} // namespace toolbaricons

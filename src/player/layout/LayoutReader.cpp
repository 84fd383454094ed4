/*
 * Turns layout text into a PlayerLayout in three stages: checkLayoutText refuses text the parser
 * should not see, the XML parser builds a tree, and one pass over the root's children fills the
 * layout. An images element adds embedded images through readImages. Each recognised control
 * element becomes a LayoutControl through readControl, which resolves image references against the
 * images gathered so far, so document order matters. Bad attribute values are clamped or defaulted
 * rather than refused. Only the text check, a parse error, a missing player root or a refused
 * image fails, and images that no drawing control uses are pruned at the end.
 */
#include "player/layout/LayoutReader.h"

#include "player/layout/Base64Block.h"
#include "player/layout/ControlGeometry.h"
#include "player/layout/ImageHeader.h"
#include "player/layout/LayoutTextCheck.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace layout
{
namespace
{
LayoutReadResult failure(const juce::String& title, const juce::String& message)
{
    return { false, title, message };
}

// Tag names match in any letter case, so <Knob> and <KNOB> both count as knobs.
bool named(const juce::XmlElement& e, const char* name)
{
    return e.getTagName().equalsIgnoreCase(name);
}

// Picks the control kind from the tag name; for buttons and knobs, an attribute named "1" being
// present picks the image-drawing variant. Unknown tags give nullopt, and readLayout skips them.
std::optional<ControlKind> kindOf(const juce::XmlElement& e)
{
    const bool hasImage = e.hasAttribute("1");
    if (named(e, "label"))
        return ControlKind::label;
    if (named(e, "button"))
        return hasImage ? ControlKind::imageButton : ControlKind::textButton;
    if (named(e, "knob"))
        return hasImage ? ControlKind::filmStripKnob : ControlKind::drawnKnob;
    if (named(e, "combo"))
        return ControlKind::combo;
    if (named(e, "keyboard"))
        return ControlKind::keyboard;
    if (named(e, "fader"))
        return ControlKind::fader;
    if (named(e, "meter"))
        return ControlKind::levelMeter;
    if (named(e, "vu"))
        return ControlKind::vuMeter;
    return std::nullopt;
}

// Image element names are ids: optional minus, digits, within 32 bits.
std::optional<int32_t> imageIdOf(const juce::String& name)
{
    auto p = name.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p.isEmpty())
        return std::nullopt;
    int64_t value = 0;
    for (; !p.isEmpty(); ++p)
    {
        if (!p.isDigit())
            return std::nullopt;
        value = value * 10 + (*p - '0');
        // The magnitude may reach 2^31 so that "-2147483648" still parses, and stopping here also
        // keeps a long run of digits from overflowing value.
        if (value > 0x80000000ll)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // Positive values get the tighter bound: "2147483648" gets through the loop but is refused
    // here, while "-2147483648" becomes INT32_MIN.
    if (value > 0x7fffffffll)
        return std::nullopt;
    return (int32_t) value;
}

// Reads the embedded images; a refused one fails the whole layout.
std::optional<juce::String> readImages(const juce::XmlElement& images, PlayerLayout& out)
{
    for (const auto* child : images.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        const juce::String name = child->getTagName();
        const auto id = imageIdOf(name);
        // An unreadable name or an id already taken skips the element, so the first image with a
        // given id wins.
        if (!id || out.findImage(*id) != nullptr)
            continue;
        LayoutImage image;
        std::string error;
        if (!decodeBase64Block(child->getAllSubText(), image.data, error))
            return "Image " + name + " of the layout is refused: " + juce::String(error);
        const ImageHeader header = readImageHeader(image.data.getData(), image.data.getSize());
        if (header.format == ImageFormat::unknown || header.size.width <= 0 || header.size.height <= 0)
            continue; // not an image: skipped like any image that does not decode
        // Unlike data that is not an image, which is skipped, a real image that is too large fails
        // the whole layout.
        const std::string tooLarge = checkImageSize(header.size);
        if (!tooLarge.empty())
            return "Image " + name + " of the layout is refused: " + juce::String(tooLarge);
        image.name = name;
        image.id = *id;
        image.doubleRes = child->getBoolAttribute("2x");
        image.size = header.size;
        out.images.push_back(std::move(image));
    }
    return std::nullopt;
}

int clampSide(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

void applyFrames(LayoutControl& control, const PlayerLayout& layout, int frames)
{
    const LayoutImage* image = nullptr;
    // imageResolved was set by readControl, so a control whose id matched no image at read time
    // gets no image here.
    if (control.imageResolved)
        image = layout.findImage((int) control.properties[propertyKey(PropertyId::image)]);
    if (control.kind == ControlKind::filmStripKnob)
    {
        // A knob without its image keeps its size.
        if (image == nullptr || frames < 1)
            return;
        // The bounds become one frame of the strip, laid out for the image's size and resolution
        // with the requested frame count.
        const FilmStrip strip = filmStripWithFrames(filmStripFor(image->size, image->doubleRes), image->size,
                                                    image->doubleRes, frames);
        control.bounds.width = strip.frameWidth;
        control.bounds.height = strip.frameHeight;
    }
    else if (control.kind == ControlKind::vuMeter && vuAcceptsFrames(frames))
    {
        // A VU meter without its own image sizes its frames from the built-in strip; the frame
        // count is first clamped to what the strip allows.
        const ImageSize size = image != nullptr ? image->size : kBuiltInVuStrip;
        const bool doubleRes = image != nullptr && image->doubleRes;
        const ImageSize frame = vuFrameSize(size, doubleRes, vuClampFrames(size, frames));
        control.bounds.width = frame.width;
        control.bounds.height = frame.height;
    }
}

// Builds one control from its element. Position is clamped to plus or minus kMaxControlOffset, and
// size to 0 up to kMaxControlSide, with kDefaultControlSide when absent. Properties are stored
// under the keys propertyKey gives, which are the keys the writer reads back.
LayoutControl readControl(const juce::XmlElement& e, ControlKind kind, const PlayerLayout& layout)
{
    LayoutControl c;
    c.kind = kind;
    c.bounds.x = clampSide(e.getIntAttribute("x", 0), -kMaxControlOffset, kMaxControlOffset);
    c.bounds.y = clampSide(e.getIntAttribute("y", 0), -kMaxControlOffset, kMaxControlOffset);
    c.bounds.width = clampSide(e.getIntAttribute("width", kDefaultControlSide), 0, kMaxControlSide);
    c.bounds.height = clampSide(e.getIntAttribute("height", kDefaultControlSide), 0, kMaxControlSide);
    auto& p = c.properties;
    const auto set = [&](PropertyId id, const juce::var& v) { p.set(propertyKey(id), v); };
    const auto attr = [](PropertyId id) { return juce::String((int) id); };

    // 1: the image, looked up now, so only images listed earlier are found.
    if (kind == ControlKind::filmStripKnob || kind == ControlKind::imageButton || kind == ControlKind::fader
        || isMeter(kind))
    {
        const int id = e.getIntAttribute(attr(PropertyId::image), -1);
        set(PropertyId::image, id);
        // A missing attribute leaves the default -1 unresolved even if an image with id -1 exists;
        // an id whose image comes later in the text is unresolved too.
        c.imageResolved = e.hasAttribute(attr(PropertyId::image)) && layout.findImage(id) != nullptr;
    }
    if (kind == ControlKind::label && e.hasAttribute(attr(PropertyId::justification)))
        set(PropertyId::justification, e.getIntAttribute(attr(PropertyId::justification)));
    set(PropertyId::fontName, e.getStringAttribute(attr(PropertyId::fontName), kDefaultFontName));
    double fontSize = e.getDoubleAttribute(attr(PropertyId::fontSize), kDefaultFontSize);
    // A NaN or infinite size falls back to the default; a finite one is clamped, so -3 becomes 0.
    fontSize = std::isfinite(fontSize) ? std::clamp(fontSize, 0.0, kMaxFontSize) : kDefaultFontSize;
    set(PropertyId::fontSize, fontSize);
    const juce::String range = e.getStringAttribute(attr(PropertyId::range));
    if (range.isNotEmpty())
        set(PropertyId::range, range);
    const juce::String note = e.getStringAttribute(attr(PropertyId::note));
    if (note.isNotEmpty() && isButton(kind))
        set(PropertyId::note, note.getIntValue() == 0 ? kDefaultButtonNote : note.getIntValue());
    for (const auto& colour : kColours)
    {
        const juce::String hex = e.getStringAttribute(colour.attribute);
        if (hex.isNotEmpty())
            p.set(colour.attribute, juce::String::toHexString((int) (uint32_t) hex.getHexValue32()));
    }
    set(PropertyId::text, e.getStringAttribute(attr(PropertyId::text)));
    set(PropertyId::option, e.getBoolAttribute(attr(PropertyId::option)));
    const juce::String groups = e.getStringAttribute(attr(PropertyId::groups), "-1");
    // A groups value of "-1", given or defaulted, counts as no groups.
    if (groups != "-1")
        set(PropertyId::groups, groups);
    const int action = e.getIntAttribute(attr(PropertyId::action), -1);
    // Non-negative actions are stored as numbers; a present value that reads as a negative number
    // is kept as its text instead.
    if (action >= 0)
        set(PropertyId::action, action);
    else if (e.hasAttribute(attr(PropertyId::action)))
        set(PropertyId::action, e.getStringAttribute(attr(PropertyId::action)));
    const int frames = e.getIntAttribute(attr(PropertyId::frames), 0);
    // Zero frames, given or defaulted, means no frames property and no resizing. applyFrames runs
    // last, so it overrides the width and height read above.
    if (frames != 0)
    {
        set(PropertyId::frames, frames);
        applyFrames(c, layout, frames);
    }
    return c;
}
} // namespace

// The output is reset first so that every failure leaves it empty; the layout is built in a local
// and moved into out only after the whole pass succeeds.
LayoutReadResult readLayout(const char* text, std::size_t size, PlayerLayout& out)
{
    out = PlayerLayout();
    const std::string refused = checkLayoutText(text, size);
    if (!refused.empty())
        return failure(kFormatErrorTitle, juce::String(refused));

    juce::XmlDocument document(juce::String::fromUTF8(text, (int) size));
    const std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
    if (root == nullptr)
    {
        const juce::String error = document.getLastParseError();
        // The parser's own message is used when it has one; otherwise a fixed message is reported.
        return failure(kFormatErrorTitle, error.isNotEmpty() ? error : juce::String("The layout has no root element"));
    }
    if (!named(*root, "player"))
        return failure(kNoPlayerTitle, kNoPlayerMessage);

    PlayerLayout layout;
    // Player sides are clamped to kMinPlayerSide up to kMaxPlayerSide, with the defaults when
    // absent.
    layout.width = clampSide(root->getIntAttribute("width", kDefaultPlayerWidth), kMinPlayerSide, kMaxPlayerSide);
    layout.height = clampSide(root->getIntAttribute("height", kDefaultPlayerHeight), kMinPlayerSide, kMaxPlayerSide);
    layout.website = root->getStringAttribute("website");
    layout.doubleRes = root->getBoolAttribute("2x");
    // Children are taken in order, so an images element after a control leaves that control's
    // image unresolved; several images elements all add to the same list.
    for (const auto* child : root->getChildIterator())
    {
        if (child->isTextElement())
            continue;
        if (named(*child, "images"))
        {
            if (const auto error = readImages(*child, layout))
                return failure(kFormatErrorTitle, *error);
        }
        else if (const auto kind = kindOf(*child))
            layout.controls.push_back(readControl(*child, *kind, layout));
    }
    // Images that no image-drawing control names are dropped before the layout is handed out.
    layout.pruneImages();
    out = std::move(layout);
    return { true, {}, {} };
}
} // namespace layout

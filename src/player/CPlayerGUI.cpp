/*
 * Shows an instrument's player skin and edits it. `loadLayout` parses the instrument's layout text
 * into child controls. Each control appears in the z-ordered `controls` list, in the `kinds` map,
 * and in exactly one owning array per kind. Images carry their id, resolution flag and encoded
 * bytes as image properties. `currentLayout` rebuilds a layout from this state, and `writeLayout`
 * stores it back only when it differs from the snapshot taken after loading, so unchanged layouts
 * are never rewritten.
 */
#include "player/CPlayerGUI.h"

#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "player/BuiltInImages.h"
#include "player/CKnob.h"
#include "player/CPlayerKeyboard.h"
#include "player/RFader.h"
#include "player/RVUMeter.h"
#include "player/layout/ImageHeader.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

using namespace layout;

namespace
{
// This holds the image id as text, and lookups compare it as an integer.
constexpr const char* kImagePath = "path";
constexpr const char* kImageDoubleRes = "2x";
// The encoded file an embedded image was read from or encoded to, written
// back unchanged so that a layout survives any number of round trips.
constexpr const char* kImageData = "data";
constexpr const char* kEditorTitle = "Orvel Sampler Editor";
} // namespace

CPlayerGUI::CPlayerGUI(MInstrument* inst) : instrument(inst)
{
    setOpaque(true);
    setColour(kThemeColourId, juce::Colour(kDefaultThemeColour));
    // The component uses its own look-and-feel member, so the theme colours set in `applyTheme`
    // reach only the player.
    setLookAndFeel(&lookAndFeel);
    background = builtinimages::background();
}

CPlayerGUI::~CPlayerGUI()
{
    // Children are removed before the owning arrays delete them, and the look and feel is detached
    // before the member is destroyed.
    clearControls();
    setLookAndFeel(nullptr);
}

void CPlayerGUI::clearControls()
{
    // `controls` and `kinds` hold only raw pointers. The kind arrays own the components and delete
    // them here.
    removeAllChildren();
    controls.clear();
    kinds.clear();
    for (auto* list : { &labels, &buttons, &knobs, &combos, &keyboards, &faders, &meters })
        list->clear();
    images.clear();
}

void CPlayerGUI::loadBackground()
{
    background = {};
    backgroundDoubleRes = false;
    if (instrument == nullptr || instrument->backgroundImage.empty())
    {
        background = builtinimages::background();
        return;
    }
    const auto& bytes = instrument->backgroundImage;
    // Only the header is read, so an oversized image is rejected before it is decoded. A non-empty
    // result describes the problem.
    const ImageHeader header = readImageHeader(bytes.data(), bytes.size());
    const std::string tooLarge = checkImageSize(header.size);
    if (!tooLarge.empty())
    {
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, kEditorTitle,
                                "The player skin is not shown: " + juce::String(tooLarge) + ".");
        background = builtinimages::background();
        return;
    }
    // If decoding fails, the background stays invalid and `paint` shows the theme colour alone.
    background = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
}

void CPlayerGUI::setBackground(const juce::Image& image, bool doubleRes)
{
    background = image;
    backgroundDoubleRes = doubleRes;
    markDesignChanged();
    repaint();
}

void CPlayerGUI::loadImages(const PlayerLayout& layout)
{
    for (const LayoutImage& source : layout.images)
    {
        juce::Image image = juce::ImageFileFormat::loadFrom(source.data.getData(), source.data.getSize());
        if (!image.isValid())
            continue;
        image.getProperties()->set(kImagePath, source.name);
        image.getProperties()->set(kImageDoubleRes, source.doubleRes);
        image.getProperties()->set(kImageData, source.data);
        images.add(image);
    }
}

void CPlayerGUI::loadLayout()
{
    clearControls();
    designChanged = false;
    readFailed = false;
    loadBackground();
    if (instrument == nullptr)
        return;

    PlayerLayout layout;
    const LayoutReadResult result = readLayout(instrument->layoutXml, layout);
    if (!result.ok)
    {
        // A failed read leaves no controls and takes the snapshot anyway, so nothing counts as
        // changed until the user edits.
        readFailed = true;
        rememberUnchangedState();
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, result.title, result.message);
        repaint();
        return;
    }
    setSize(layout.width, layout.height);
    website = layout.website;
    backgroundDoubleRes = layout.doubleRes;
    if (background.isValid())
        background.getProperties()->set(kImageDoubleRes, layout.doubleRes);
    loadImages(layout);
    for (const LayoutControl& control : layout.controls)
    {
        // Each control becomes a child and is appended to `controls` in file order, which sets its
        // stacking. It is recorded in `kinds`, and ownership passes to its kind array, so the raw
        // pointer stays valid.
        std::unique_ptr<juce::Component> component = createControl(control);
        applyAttributes(*component, control);
        juce::Component* raw = component.get();
        addAndMakeVisible(raw);
        controls.add(raw);
        kinds[raw] = control.kind;
        listFor(control.kind).add(component.release());
    }
    applyTheme();
    // Pruning runs after every control exists, so only images that no control refers to are
    // dropped.
    pruneImages();
    // The snapshot is taken after the theme is applied and images are pruned, so the freshly
    // loaded state compares as unchanged.
    rememberUnchangedState();
    repaint();
}

void CPlayerGUI::rememberUnchangedState()
{
    // The snapshot is the serialised text, and `hasDesignChanged` and `writeLayout` re-serialise
    // to compare against it.
    unchangedText = layout::writeLayout(currentLayout());
    unchangedTheme = findColour(kThemeColourId).getARGB();
}

bool CPlayerGUI::hasDesignChanged() const
{
    // The flag covers edits reported through `markDesignChanged`. The theme and text comparisons
    // catch property changes made directly on the controls.
    return designChanged || findColour(kThemeColourId).getARGB() != unchangedTheme
           || layout::writeLayout(currentLayout()) != unchangedText;
}

void CPlayerGUI::applyTheme()
{
    const juce::Colour theme(instrument != nullptr ? instrument->params.themeColour : kDefaultThemeColour);
    setColour(kThemeColourId, theme);
    // On the player's own look and feel, so the editor's menus keep theirs.
    if (theme.getAlpha() != 0)
    {
        lookAndFeel.setColour(kPopupHighlightColourId, theme);
        lookAndFeel.setColour(kPopupHighlightTextId, theme.contrasting(1.0f));
    }
}

juce::OwnedArray<juce::Component>& CPlayerGUI::listFor(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::label: return labels;
    case ControlKind::textButton:
    case ControlKind::imageButton: return buttons;
    case ControlKind::drawnKnob:
    case ControlKind::filmStripKnob: return knobs;
    case ControlKind::combo: return combos;
    case ControlKind::keyboard: return keyboards;
    case ControlKind::fader: return faders;
    case ControlKind::levelMeter:
    case ControlKind::vuMeter: return meters;
    }
    // This is reached only for a value that matches no enumerator.
    return labels;
}

std::optional<ControlKind> CPlayerGUI::kindOf(const juce::Component* control) const
{
    const auto found = kinds.find(control);
    if (found == kinds.end())
        return std::nullopt;
    return found->second;
}

juce::Image CPlayerGUI::findImage(int imageId) const
{
    for (const auto& image : images)
        if ((int) image.getProperties()->getWithDefault(kImagePath, {}) == imageId
            && image.getProperties()->contains(kImagePath))
            return image;
    return {};
}

void CPlayerGUI::pruneImages()
{
    const juce::Identifier key = propertyKey(PropertyId::image);
    for (int i = images.size(); --i >= 0;)
    {
        // An image is kept if any image-drawing control's image property equals its id. With
        // controls naming 3 and 7, images 3, 5 and 7 lose 5. The loop runs backwards so each
        // removal leaves unvisited indices in place.
        const int id = (int) images.getReference(i).getProperties()->getWithDefault(kImagePath, {});
        bool named = false;
        for (const auto* control : controls)
        {
            const auto kind = kindOf(control);
            const juce::var* v = control->getProperties().getVarPointer(key);
            named = named || (kind && drawsImage(*kind) && v != nullptr && (int) *v == id);
        }
        if (!named)
            images.remove(i);
    }
}

void CPlayerGUI::addImage(const juce::Image& source, int imageId, bool doubleRes, juce::MemoryBlock encoded)
{
    // The call does nothing for an invalid image or an id that is already present, so the first
    // image added under an id wins.
    if (!source.isValid() || findImage(imageId).isValid())
        return;
    // Given bytes are kept as they are. Otherwise the image is encoded to PNG once, and
    // `currentLayout` then writes those same bytes each time.
    if (encoded.isEmpty())
    {
        juce::MemoryOutputStream out(encoded, false);
        juce::PNGImageFormat().writeImageToStream(source, out);
    }
    // The copy has its own pixel data, so setting properties does not touch the caller's image.
    juce::Image image = source.createCopy();
    image.getProperties()->set(kImagePath, juce::String(imageId));
    image.getProperties()->set(kImageDoubleRes, doubleRes);
    image.getProperties()->set(kImageData, encoded);
    images.add(image);
    markDesignChanged();
}

void CPlayerGUI::removeImage(int imageId)
{
    // Every image with this id is removed, and each removal marks the design changed.
    for (int i = images.size(); --i >= 0;)
        if (images.getReference(i).getProperties()->contains(kImagePath)
            && (int) images.getReference(i).getProperties()->getWithDefault(kImagePath, {}) == imageId)
        {
            images.remove(i);
            markDesignChanged();
        }
}

// The control gets the same bookkeeping as in `loadLayout` and goes on top of the stacking order.
void CPlayerGUI::addControl(std::unique_ptr<juce::Component> control, ControlKind kind)
{
    juce::Component* raw = control.get();
    addAndMakeVisible(raw);
    controls.add(raw);
    kinds[raw] = kind;
    listFor(kind).add(control.release());
    markDesignChanged();
}

void CPlayerGUI::deleteControl(juce::Component* control)
{
    // A pointer this component does not track is ignored.
    const auto kind = kindOf(control);
    if (!kind)
        return;
    removeChildComponent(control);
    const juce::Identifier key = propertyKey(PropertyId::image);
    // The matching images are removed only when no other image-drawing control has the same image
    // value.
    if (const juce::var* v = control->getProperties().getVarPointer(key))
    {
        bool shared = false;
        for (const auto* other : controls)
        {
            const auto otherKind = kindOf(other);
            const juce::var* w = other->getProperties().getVarPointer(key);
            shared = shared || (other != control && otherKind && drawsImage(*otherKind) && w != nullptr && *w == *v);
        }
        if (!shared)
            for (int i = images.size(); --i >= 0;)
                if ((int) images.getReference(i).getProperties()->getWithDefault(kImagePath, {}) == (int) *v)
                    images.remove(i);
    }
    controls.removeFirstMatchingValue(control);
    kinds.erase(control);
    // `removeObject` deletes the component, so the caller's pointer is invalid after this call.
    listFor(*kind).removeObject(control);
    markDesignChanged();
}

void CPlayerGUI::bringToFront(juce::Component* control)
{
    if (!kindOf(control))
        return;
    // The order of `controls` mirrors the stacking and is the order `currentLayout` writes, so a
    // reloaded layout keeps the same stacking.
    control->toFront(true);
    controls.removeFirstMatchingValue(control);
    controls.add(control);
}

void CPlayerGUI::sendToBack(juce::Component* control)
{
    if (!kindOf(control))
        return;
    control->toBack();
    controls.removeFirstMatchingValue(control);
    // Being first in `controls`, the control is written first and so sits at the bottom after a
    // reload.
    controls.insert(0, control);
}

PlayerLayout CPlayerGUI::currentLayout() const
{
    PlayerLayout layout;
    layout.width = getWidth();
    layout.height = getHeight();
    layout.doubleRes = backgroundDoubleRes;
    layout.website = website;
    for (const auto& image : images)
    {
        const auto* props = image.getProperties();
        LayoutImage out;
        // The id is parsed from the path text, and a non-numeric name parses as 0.
        out.name = props->getWithDefault(kImagePath, {}).toString();
        out.id = out.name.getIntValue();
        out.doubleRes = (bool) props->getWithDefault(kImageDoubleRes, false);
        // Stored encoded bytes are written back verbatim. Only an image without them is encoded to
        // PNG here.
        if (const auto* data = props->getVarPointer(kImageData); data != nullptr && data->isBinaryData())
            out.data = *data->getBinaryData();
        else
        {
            juce::MemoryOutputStream stream(out.data, false);
            juce::PNGImageFormat().writeImageToStream(image, stream);
        }
        out.size = { image.getWidth(), image.getHeight() };
        layout.images.push_back(std::move(out));
    }
    for (const auto* control : controls)
    {
        LayoutControl out;
        // A control with no recorded kind is written as a label.
        out.kind = kindOf(control).value_or(ControlKind::label);
        out.bounds = { control->getX(), control->getY(), control->getWidth(), control->getHeight() };
        out.properties = control->getProperties();
        layout.controls.push_back(std::move(out));
    }
    return layout;
}

void CPlayerGUI::writeLayout()
{
    if (instrument == nullptr)
        return;
    // Untouched since it was read, the stored text stays byte for byte.
    const std::string text = layout::writeLayout(currentLayout());
    // Nothing is stored when the writer gives empty text, or when nothing changed since loading,
    // so the instrument's original text stays byte for byte.
    if (text.empty()
        || (!designChanged && text == unchangedText && findColour(kThemeColourId).getARGB() == unchangedTheme))
        return;
    // A text over the file's limit would make the saved instrument unreadable.
    if (text.size() > kMaxLayoutBytes)
    {
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, kEditorTitle,
                                "The player layout is " + juce::String((juce::int64) text.size())
                                        + " bytes long, more than an instrument can hold ("
                                        + juce::String((juce::int64) kMaxLayoutBytes)
                                        + "); the previous layout is kept. Use smaller images.");
        return;
    }
    instrument->layoutXml = text;
    instrument->params.themeColour = findColour(kThemeColourId).getARGB();
}

void CPlayerGUI::paint(juce::Graphics& g)
{
    // The default grey under the theme, so a transparent theme leaves no
    // undefined pixels in this opaque component.
    g.fillAll(juce::Colour(kDefaultThemeColour));
    // The background is stretched to the component's bounds, so a double-resolution image is drawn
    // at its logical size.
    g.fillAll(juce::Colour(instrument != nullptr ? instrument->params.themeColour : kDefaultThemeColour));
    if (background.isValid())
        g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

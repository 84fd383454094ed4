/*
 * Converts between a PlayerLayout and the design snapshot that undo keeps, sharing unchanged parts
 * between snapshots. fromLayout moves the controls in and reuses any image of the previous
 * snapshot that matches in id, name, resolution and bytes; shareSkin does the same for the
 * background bytes, and toLayout copies everything back out. Equality compares the read texts when
 * both snapshots have one, and values otherwise, with controls compared by how they would be
 * written. ownBytes and forEachSharedPart split memory into per-snapshot parts and shared parts.
 */
#include "player/layout/PlayerDesign.h"

#include "player/layout/LayoutWriter.h"

#include <algorithm>

namespace layout
{
namespace
{
bool sameImage(const LayoutImage& a, const LayoutImage& b)
{
    return a.id == b.id && a.name == b.name && a.doubleRes == b.doubleRes && a.data == b.data;
}

// Controls that are written alike: a property read back as text equals the
// number it was written from.
bool sameControl(const LayoutControl& a, const LayoutControl& b)
{
    return a.kind == b.kind && a.bounds.x == b.bounds.x && a.bounds.y == b.bounds.y
           && a.bounds.width == b.bounds.width && a.bounds.height == b.bounds.height
           && writtenAttributes(a) == writtenAttributes(b);
}

size_t imageBytes(const LayoutImage& image)
{
    // An estimate of the struct, the encoded bytes and the name's UTF-8 length; every snapshot
    // sharing the image reports the same figure.
    return sizeof(LayoutImage) + image.data.getSize() + image.name.getNumBytesAsUTF8();
}
} // namespace

PlayerDesign PlayerDesign::fromLayout(PlayerLayout layout, const PlayerDesign* previous)
{
    PlayerDesign design;
    design.width = layout.width;
    design.height = layout.height;
    design.doubleRes = layout.doubleRes;
    design.website = layout.website;
    design.controls = std::move(layout.controls);
    for (auto& image : layout.images)
    {
        std::shared_ptr<const LayoutImage> shared;
        // Each new image is compared with every previous one, and a matching pointer is reused so
        // that both snapshots hold the same bytes.
        if (previous != nullptr)
            for (const auto& old : previous->images)
                if (sameImage(*old, image))
                    shared = old;
        design.images.push_back(shared != nullptr ? shared : std::make_shared<const LayoutImage>(std::move(image)));
    }
    return design;
}

PlayerLayout PlayerDesign::toLayout() const
{
    PlayerLayout layout;
    layout.width = width;
    layout.height = height;
    layout.doubleRes = doubleRes;
    layout.website = website;
    for (const auto& image : images)
        layout.images.push_back(*image);
    layout.controls = controls;
    return layout;
}

std::string PlayerDesign::layoutText() const
{
    // A design still as read returns its original text unchanged, even if reading that text
    // failed; otherwise the text is written from the values.
    return readText != nullptr ? *readText : writeLayout(toLayout());
}

bool PlayerDesign::sameLayout(const PlayerDesign& other) const
{
    if (width != other.width || height != other.height || doubleRes != other.doubleRes || website != other.website
        || images.size() != other.images.size() || controls.size() != other.controls.size())
        return false;
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] != other.images[i] && !sameImage(*images[i], *other.images[i]))
            return false;
    for (size_t i = 0; i < controls.size(); ++i)
        if (!sameControl(controls[i], other.controls[i]))
            return false;
    return true;
}

bool PlayerDesign::sameSkin(const PlayerDesign& other) const
{
    return backgroundFileName == other.backgroundFileName
           && (backgroundImage == other.backgroundImage || *backgroundImage == *other.backgroundImage);
}

bool PlayerDesign::operator==(const PlayerDesign& other) const
{
    if (themeColour != other.themeColour || !sameSkin(other))
        return false;
    // Two layouts as read are the same when their texts are; reading fills in
    // defaults, so a layout as read is compared with one as edited by value.
    if (readText != nullptr && other.readText != nullptr)
        return readText == other.readText || *readText == *other.readText;
    return sameLayout(other);
}

size_t PlayerDesign::ownBytes() const
{
    // Images count only their pointers here; their bytes are reported through forEachSharedPart.
    size_t bytes = sizeof(PlayerDesign) + backgroundFileName.size() + (size_t) website.getNumBytesAsUTF8()
                   + images.size() * sizeof(void*);
    // Each property is costed by its text form, which approximates what the var holds.
    for (const auto& control : controls)
    {
        bytes += sizeof(LayoutControl);
        for (const auto& property : control.properties)
            bytes += sizeof(property) + (size_t) property.value.toString().getNumBytesAsUTF8();
    }
    return bytes;
}

void PlayerDesign::forEachSharedPart(const std::function<void(const void*, size_t)>& visit) const
{
    if (readText != nullptr)
        visit(readText.get(), readText->size());
    for (const auto& image : images)
        visit(image.get(), imageBytes(*image));
    // The skin is visited even when empty; a memory counter can use each pointer to count parts
    // shared between snapshots once.
    visit(backgroundImage.get(), backgroundImage->size());
}

std::shared_ptr<const PlayerDesign::Bytes> shareSkin(const PlayerDesign::Bytes& bytes, const PlayerDesign* previous)
{
    if (previous != nullptr && *previous->backgroundImage == bytes)
        return previous->backgroundImage;
    return std::make_shared<const PlayerDesign::Bytes>(bytes);
}
} // namespace layout

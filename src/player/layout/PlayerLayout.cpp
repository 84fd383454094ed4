/*
 * Provides lookups shared by reading, writing and comparing layouts: the key each property is
 * stored under, finding an embedded image by id, and dropping images that no control draws.
 */
#include "player/layout/PlayerLayout.h"

#include <algorithm>

namespace layout
{
juce::Identifier propertyKey(PropertyId id)
{
    static const juce::Identifier keys[] = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11" };
    // Property ids map to the keys "1" to "11" by position, so an id's value must lie between 1
    // and 11.
    return keys[(int) id - 1];
}

const LayoutImage* PlayerLayout::findImage(int32_t id) const
{
    // A linear search; with duplicate ids the first image is found, though readImages never adds a
    // duplicate.
    for (const auto& image : images)
        if (image.id == id)
            return &image;
    return nullptr;
}

void PlayerLayout::pruneImages()
{
    const auto key = propertyKey(PropertyId::image);
    const auto named = [&](const LayoutImage& image) {
        return std::any_of(controls.begin(), controls.end(), [&](const LayoutControl& c) {
            const juce::var* v = c.properties.getVarPointer(key);
            // An image survives only if a control of a kind that draws images holds its id; the
            // same id on any other kind of control does not keep it.
            return drawsImage(c.kind) && v != nullptr && (int) *v == image.id;
        });
    };
    images.erase(std::remove_if(images.begin(), images.end(), [&](const LayoutImage& i) { return !named(i); }),
                 images.end());
}
} // namespace layout

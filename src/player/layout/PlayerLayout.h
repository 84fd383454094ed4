#pragma once

#include "player/layout/LayoutFormat.h"

#include <juce_core/juce_core.h>

#include <vector>

// A player layout as the reader understands it and the writer stores it:
// the player's own attributes, the embedded images and the controls in
// stacking order. GUI-free; the preview builds its components from it.
namespace layout
{
struct LayoutBounds
{
    int x = 0;
    int y = 0;
    int width = kDefaultControlSide;
    int height = kDefaultControlSide;
};

struct LayoutImage
{
    juce::String name; // the element name as read (the image id as decimal text)
    int32_t id = 0;
    bool doubleRes = false;
    juce::MemoryBlock data; // the encoded image file (PNG when the editor embedded it)
    ImageSize size { 0, 0 }; // pixel size from the image file's header
};

struct LayoutControl
{
    ControlKind kind = ControlKind::label;
    LayoutBounds bounds;
    // The control's layout attributes keyed by the decimal property id or
    // colour attribute name, holding the values the reader stored.
    juce::NamedValueSet properties;
    // Property 1 named an image that was embedded before this control in the
    // document; a later one is kept but the control falls back.
    bool imageResolved = false;
};

struct PlayerLayout
{
    int width = kDefaultPlayerWidth;
    int height = kDefaultPlayerHeight;
    bool doubleRes = false; // the skin image is a double-resolution image
    juce::String website;
    std::vector<LayoutImage> images;
    std::vector<LayoutControl> controls;

    // The image whose id is `id`, or null.
    const LayoutImage* findImage(int32_t id) const;
    // Drops every image that no image-drawing control names in property 1.
    void pruneImages();
};

// The property key of an id ("1", "2", ...).
juce::Identifier propertyKey(PropertyId id);
} // namespace layout

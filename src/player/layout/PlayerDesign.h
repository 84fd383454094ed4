#pragma once

#include "player/layout/PlayerLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The player design as the document stores it: the layout, the theme colour
// and the skin. Undo keeps one before and after each design edit, so taking
// one must be cheap: the layout is kept as a value (the text is written only
// when a design is put back), and embedded images and the skin are shared
// with the snapshot taken before whenever they are unchanged. GUI-free.
namespace layout
{
struct PlayerDesign
{
    using Bytes = std::vector<uint8_t>;

    int width = kDefaultPlayerWidth;
    int height = kDefaultPlayerHeight;
    bool doubleRes = false;
    juce::String website;
    std::vector<std::shared_ptr<const LayoutImage>> images;
    std::vector<LayoutControl> controls;
    // The text the layout was read from while the layout is as read: it is
    // put back byte for byte (an unreadable one included).
    std::shared_ptr<const std::string> readText;

    uint32_t themeColour = 0;
    std::string backgroundFileName;
    std::shared_ptr<const Bytes> backgroundImage = std::make_shared<const Bytes>();

    // `layout`, sharing the images of `previous` that are equal.
    static PlayerDesign fromLayout(PlayerLayout layout, const PlayerDesign* previous);
    PlayerLayout toLayout() const;
    // The layout text this design stands for.
    std::string layoutText() const;

    bool sameLayout(const PlayerDesign& other) const;
    bool sameSkin(const PlayerDesign& other) const;
    // The same design: the same texts for two layouts as read, otherwise the
    // same values (a layout as read holds the defaults reading filled in).
    bool operator==(const PlayerDesign& other) const;
    // What this snapshot keeps in memory apart from its shared parts.
    size_t ownBytes() const;
    // The parts snapshots share (read text, images, skin), each with its size:
    // whoever counts memory counts each once.
    void forEachSharedPart(const std::function<void(const void* part, size_t bytes)>& visit) const;
};

// The skin bytes as a shareable value: `previous`'s own when they are equal.
std::shared_ptr<const PlayerDesign::Bytes> shareSkin(const PlayerDesign::Bytes& bytes, const PlayerDesign* previous);
} // namespace layout

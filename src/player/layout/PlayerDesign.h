#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The player design as the document stores it: the layout text, the theme
// colour and the skin. Undo keeps one before and after each design edit; the
// skin's bytes are shared between snapshots that hold the same skin, so a
// run of edits costs its layout texts only. GUI-free.
namespace layout
{
struct PlayerDesign
{
    using Bytes = std::vector<uint8_t>;

    std::string layoutText;
    uint32_t themeColour = 0;
    std::string backgroundFileName;
    std::shared_ptr<const Bytes> backgroundImage = std::make_shared<const Bytes>();

    bool sameSkin(const PlayerDesign& other) const;
    bool operator==(const PlayerDesign& other) const;
    // What this snapshot keeps in memory (the skin counted in full).
    size_t byteSize() const;
};

// The skin bytes as a shareable value: `previous`'s own when they are equal.
std::shared_ptr<const PlayerDesign::Bytes> shareSkin(const PlayerDesign::Bytes& bytes, const PlayerDesign* previous);
} // namespace layout

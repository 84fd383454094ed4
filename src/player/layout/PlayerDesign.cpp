#include "player/layout/PlayerDesign.h"

namespace layout
{
bool PlayerDesign::sameSkin(const PlayerDesign& other) const
{
    return backgroundFileName == other.backgroundFileName
           && (backgroundImage == other.backgroundImage || *backgroundImage == *other.backgroundImage);
}

bool PlayerDesign::operator==(const PlayerDesign& other) const
{
    return themeColour == other.themeColour && layoutText == other.layoutText && sameSkin(other);
}

size_t PlayerDesign::byteSize() const
{
    return sizeof(PlayerDesign) + layoutText.size() + backgroundFileName.size() + backgroundImage->size();
}

std::shared_ptr<const PlayerDesign::Bytes> shareSkin(const PlayerDesign::Bytes& bytes, const PlayerDesign* previous)
{
    if (previous != nullptr && *previous->backgroundImage == bytes)
        return previous->backgroundImage;
    return std::make_shared<const PlayerDesign::Bytes>(bytes);
}
} // namespace layout

#include "player/properties/PlayerImageFile.h"

#include "player/layout/ImageHeader.h"

PlayerImageFile PlayerImageFile::load(const juce::File& file)
{
    PlayerImageFile result;
    result.doubleRes = file.getFileNameWithoutExtension().endsWith("@2x");
    if (!file.existsAsFile() || !file.loadFileAsData(result.bytes))
    {
        result.error = "The file " + file.getFullPathName() + " could not be read.";
        return result;
    }
    // The header is read from the raw bytes so an oversized image is refused before decoding
    // allocates it.
    const auto header = layout::readImageHeader(result.bytes.getData(), result.bytes.getSize());
    result.isPng = header.format == layout::ImageFormat::png;
    const std::string tooLarge = layout::checkImageSize(header.size);
    if (!tooLarge.empty())
    {
        result.error = juce::String(tooLarge);
        return result;
    }
    result.image = juce::ImageFileFormat::loadFrom(result.bytes.getData(), result.bytes.getSize());
    if (!result.image.isValid())
        result.error = "invalid image file";
    return result;
}

/*
 * Lets the user pick the player's background skin and applies it. The image sizes the player and
 * becomes its background, and the instrument keeps the file name and raw bytes. buttonClicked asks
 * for a PNG or JPEG and passes it to chooseFile. chooseFile refuses the file while the instrument
 * is busy or when loading fails; otherwise it updates the player, the instrument and this row,
 * then notifies the listener.
 */
#include "player/properties/CFileProperty.h"

#include "app/MessageBoxes.h"
#include "model/MInstrument.h"
#include "player/CPlayerGUI.h"
#include "player/editor/CGUIEditor.h"
#include "player/properties/PlayerImageFile.h"

CFileProperty::CFileProperty(const juce::String& name, CPlayerGUI& p, MInstrument& i, CGUIEditorListener& l)
    : juce::ButtonPropertyComponent(name, false), player(p), instrument(i), listener(l)
{
}

juce::String CFileProperty::getButtonText() const
{
    // Until a skin is chosen, the button prompts for one.
    return instrument.backgroundFileName.empty() ? juce::String("Choose One ...")
                                                 : juce::String::fromUTF8(instrument.backgroundFileName.c_str());
}

void CFileProperty::buttonClicked()
{
    const juce::File file = CGUIEditor::askForFile("Choose Skin", "*.png;*.jpg", false);
    // A default-constructed File means the chooser was cancelled.
    if (file != juce::File())
        chooseFile(file);
}

bool CFileProperty::chooseFile(const juce::File& file)
{
    // A file job reads the instrument's fields on its own thread.
    if (instrument.busy.load())
        return false;
    PlayerImageFile picked = PlayerImageFile::load(file);
    if (picked.error.isNotEmpty())
    {
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, "error",
                                "The skin was not changed: " + picked.error);
        return false;
    }
    // Tags the image's resolution under "2x", the key that CImageProperty::applyImage also reads.
    picked.image.getProperties()->set("2x", picked.doubleRes);
    const int divisor = picked.doubleRes ? 2 : 1;
    // A double-resolution image counts at half its pixel size: 800x600 pixels make a 400x300
    // player. jmax keeps each side at least 1.
    player.setSize(juce::jmax(1, picked.image.getWidth() / divisor), juce::jmax(1, picked.image.getHeight() / divisor));
    player.setBackground(picked.image, picked.doubleRes);
    instrument.backgroundFileName = file.getFileName().toStdString();
    const auto* bytes = static_cast<const uint8_t*>(picked.bytes.getData());
    // The file's own bytes are stored, not a re-encoding of the image.
    instrument.backgroundImage.assign(bytes, bytes + picked.bytes.getSize());
    listener.playerChanged();
    refresh();
    listener.designEdited({ designedit::kChangeSkin });
    return true;
}

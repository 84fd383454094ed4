/*
 * Embeds a picked image file in the player layout and gives it to a control. chooseFile loads the
 * file and takes an id from idFor. It keeps PNG bytes as they are and re-encodes other formats to
 * PNG, then checks that the layout would still fit kMaxLayoutBytes. It replaces any image held
 * under that id and stores the id as the control's image property. Finally it applies the image to
 * this control and to every other control naming that id. applyImage chooses how to apply the
 * image by testing the control's type.
 */
#include "player/properties/CImageProperty.h"

#include "app/MessageBoxes.h"
#include "player/CKnob.h"
#include "player/CPlayerGUI.h"
#include "player/RFader.h"
#include "player/RVUMeter.h"
#include "player/editor/CGUIEditor.h"
#include "player/editor/NewPlayerControl.h"
#include "player/layout/LayoutWriter.h"
#include "player/properties/GUIRowSupport.h"
#include "player/properties/PlayerImageFile.h"

using namespace layout;

namespace
{
constexpr const char* kChooseImage = "choose image ...";
// The picked file's full path, kept with the embedded image so a second
// pick of the same path replaces it rather than showing the old pixels.
constexpr const char* kSourcePath = "source";

void showError(const juce::String& text)
{
    messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, "error", text);
}
} // namespace

CImageProperty::CImageProperty(const juce::String& name, juce::Component& c, CPlayerGUI& p, CGUIEditorListener& l)
    : juce::ButtonPropertyComponent(name, false), control(c), player(p), listener(l)
{
    setTooltip("choose an image for the control to use");
}

juce::String CImageProperty::getButtonText() const
{
    return fileName.isEmpty() ? juce::String(kChooseImage) : fileName;
}

void CImageProperty::buttonClicked()
{
    const juce::File file = CGUIEditor::askForFile("Choose Image", "*.png;*.jpg", false);
    if (file != juce::File())
        chooseFile(file);
}

int CImageProperty::idFor(const juce::String& path) const
{
    // Starts at the path's hash and probes upward. An id is taken when the player holds no image
    // there, or when the image there came from this same path. If hash h belongs to another file,
    // h+1 is tried next.
    int id = imageId(path.toRawUTF8());
    for (;;)
    {
        const juce::Image held = player.findImage(id);
        if (!held.isValid() || held.getProperties()->getWithDefault(kSourcePath, {}).toString() == path)
            return id;
        // The add is done in unsigned arithmetic, so stepping past the largest int wraps instead
        // of overflowing a signed value.
        id = (int) ((uint32_t) id + 1u);
    }
}

void CImageProperty::applyImage(juce::Component& target, const juce::Image& image)
{
    // Images without the "2x" property are treated as single resolution.
    const bool doubleRes = (bool) image.getProperties()->getWithDefault("2x", false);
    if (auto* knob = dynamic_cast<CKnob*>(&target))
        knob->setImage(image);
    else if (auto* button = dynamic_cast<juce::ImageButton*>(&target))
    {
        newcontrol::setButtonStrip(*button, image);
        if (doubleRes)
            button->setSize(image.getWidth() / 4, image.getHeight() / 2);
    }
    else if (auto* fader = dynamic_cast<RFader*>(&target))
        fader->setThumbImage(image);
    else if (auto* vu = dynamic_cast<RVUMeter*>(&target))
    {
        vu->setImage(image);
        const int side = doubleRes ? image.getWidth() / 2 : image.getWidth();
        // A VU meter is made square from the image width, halved for double resolution: a
        // 200-pixel-wide 2x image gives a 100x100 meter.
        vu->setSize(side, side);
    }
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&target))
        meter->setImage(image);
}

bool CImageProperty::chooseFile(const juce::File& file)
{
    PlayerImageFile picked = PlayerImageFile::load(file);
    if (picked.error.isNotEmpty())
    {
        // A refused file clears the shown name, so the button reads kChooseImage again.
        fileName.clear();
        refresh();
        // Avoids doubling the prefix when the loader's message is already the generic one.
        showError(picked.error == "invalid image file" ? picked.error : "invalid image file: " + picked.error);
        return false;
    }
    const juce::String path = file.getFullPathName();
    const int id = idFor(path);
    juce::MemoryBlock encoded;
    if (picked.isPng)
        encoded = picked.bytes;
    else
    {
        juce::MemoryOutputStream out(encoded, false);
        juce::PNGImageFormat().writeImageToStream(picked.image, out);
    }
    // Refused now rather than at the next save: the layout text carries the
    // image as base64, a third larger than the file.
    const std::size_t current = layout::writeLayout(player.currentLayout()).size();
    // Base64 length of the encoded bytes plus 256 bytes of margin. A 3000-byte PNG gives (3002 /
    // 3) * 4 + 256 = 4256.
    const std::size_t added = (encoded.getSize() + 2) / 3 * 4 + 256;
    if (current + added > kMaxLayoutBytes)
    {
        showError("The image " + file.getFileName() + " would make the player layout larger than an instrument "
                  "can hold; choose a smaller image.");
        return false;
    }

    // Removing first lets a second pick of the same path, which idFor maps to the same id, replace
    // the old pixels.
    player.removeImage(id);
    player.addImage(picked.image, id, picked.doubleRes, encoded);
    juce::Image embedded = player.findImage(id);
    // Set on the image the player holds, so idFor can match this path on a later pick.
    embedded.getProperties()->set(kSourcePath, path);
    fileName = file.getFileName();

    guirow::set(control, PropertyId::image, id);
    applyImage(control, embedded);
    // Other controls showing the replaced image take the new pixels.
    for (auto* other : player.getControls())
        if (other != &control)
            if (const juce::var* v = guirow::get(*other, PropertyId::image); v != nullptr && (int) *v == id)
                applyImage(*other, embedded);
    player.pruneImages();
    refresh();
    listener.controlChanged();
    listener.designEdited({ getName() });
    return true;
}

#pragma once

#include "player/layout/PlayerLayout.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>

class MInstrument;
class CKnob;
class CPlayerKeyboard;
class RFader;
class RLevelMeter;

// The instrument's player interface as an inert preview: the skin over the
// theme colour and the controls the layout describes. Reads the layout from
// the instrument (loadLayout) and writes it back (writeLayout). Message thread.
class CPlayerGUI : public juce::Component
{
public:
    explicit CPlayerGUI(MInstrument* instrument);
    ~CPlayerGUI() override;

    // Rebuilds background, images and controls from the instrument's
    // backgroundImage, layoutXml and themeColour; problems go to message boxes.
    void loadLayout();
    // Serialises controls and images into the instrument's layoutXml and the
    // theme colour into themeColour. While the layout and theme are as
    // loadLayout left them, the stored text is kept as it is, so an unreadable
    // layout is never overwritten and an untouched one keeps its bytes.
    void writeLayout();
    // Forces the next writeLayout to write (changes the layout text does not
    // show, such as a new skin of the same size).
    void markDesignChanged() { designChanged = true; }
    bool hasDesignChanged() const;
    // The last loadLayout found the layout unreadable.
    bool lastReadFailed() const { return readFailed; }

    // The embedded image with this id, or an invalid image.
    juce::Image findImage(int imageId) const;
    // Removes every image that no image-drawing control names in property 1.
    void pruneImages();
    // Embeds an image under `imageId` (the editor's image rows): `encoded`
    // is its PNG file, or empty to encode it here.
    void addImage(const juce::Image& image, int imageId, bool doubleRes, juce::MemoryBlock encoded = {});
    // Drops the embedded image with this id (the editor replaces it).
    void removeImage(int imageId);

    // The controls, back to front; the kind a control was created as.
    const juce::Array<juce::Component*>& getControls() const { return controls; }
    std::optional<layout::ControlKind> kindOf(const juce::Component* control) const;
    // Adds a control created elsewhere (the editor's menu) on top.
    void addControl(std::unique_ptr<juce::Component> control, layout::ControlKind kind);
    // Removes and deletes a control, and its image when no other control names it.
    void deleteControl(juce::Component* control);
    // Restacking: the control is drawn last (first) and written last (first).
    void bringToFront(juce::Component* control);
    void sendToBack(juce::Component* control);

    const juce::Array<juce::Image>& getImages() const { return images; }
    const juce::Image& getBackground() const { return background; }
    bool isBackgroundDoubleRes() const { return backgroundDoubleRes; }
    void setBackground(const juce::Image& image, bool doubleRes);
    const juce::String& getWebsite() const { return website; }
    void setWebsite(const juce::String& text) { website = text; }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }
    // The look and feel of the player's controls (and their pop-up menus).
    juce::LookAndFeel& getPlayerLookAndFeel() { return lookAndFeel; }

    // The layout the controls describe now (what writeLayout serialises).
    layout::PlayerLayout currentLayout() const;

    void paint(juce::Graphics& g) override;

private:
    void clearControls();
    void rememberUnchangedState();
    void loadBackground();
    void loadImages(const layout::PlayerLayout& layout);
    std::unique_ptr<juce::Component> createControl(const layout::LayoutControl& control);
    void applyAttributes(juce::Component& component, const layout::LayoutControl& control);
    void applyTheme();
    juce::OwnedArray<juce::Component>& listFor(layout::ControlKind kind);

    MInstrument* instrument;
    juce::MidiKeyboardState keyboardState;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::OwnedArray<juce::Component> labels, buttons, knobs, combos, keyboards, faders, meters;
    juce::Array<juce::Component*> controls;
    std::map<const juce::Component*, layout::ControlKind> kinds;
    juce::Array<juce::Image> images;
    juce::Image background;
    bool backgroundDoubleRes = false;
    juce::String website;
    bool designChanged = false;
    // The layout as written right after loadLayout, and the theme then.
    std::string unchangedText;
    juce::uint32 unchangedTheme = 0;
    bool readFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerGUI)
};

#pragma once

#include "editor/CUIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// A name (instrument, vendor, group) as single-line editable text, reported as
// a change of names.
class CTextProperty : public juce::TextPropertyComponent
{
public:
    // What the instrument file stores of a text: longer names would make a
    // save fail later.
    static constexpr int kMaxBytes = 1023;

    CTextProperty(CUIListener& listener, const juce::String& label, const juce::String& tooltip, std::string* text);

    void setText(const juce::String& newText) override;
    juce::String getText() const override;

    // The longest prefix of `text` of at most maxBytes UTF-8 bytes that ends on
    // a whole character.
    static std::string limitUtf8(const std::string& text, size_t maxBytes);

private:
    CUIListener& listener;
    std::string* text;
};

/*
 * Binds a text row to a std::string. setText stores the typed text cut to kMaxBytes on a character
 * boundary, reports a change of names and refreshes if the row survived. getText reads the string
 * back as UTF-8.
 */
#include "editor/properties/CTextProperty.h"

#include "editor/properties/PropertyTargets.h"

CTextProperty::CTextProperty(CUIListener& l, const juce::String& label, const juce::String& tooltip,
                             std::string* t)
    : juce::TextPropertyComponent(label, kMaxBytes, false, true), listener(l), text(t)
{
    setTooltip(tooltip);
    refresh();
    propertyrows::shareTooltip(*this, tooltip);
}

std::string CTextProperty::limitUtf8(const std::string& s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    // Example: with a two-byte character at bytes 1022 and 1023 and maxBytes 1023, end starts on
    // its second byte, steps back to 1022, and 1022 bytes are kept.
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && ((unsigned char) s[end] & 0xC0) == 0x80)
        --end;
    return s.substr(0, end);
}

void CTextProperty::setText(const juce::String& newText)
{
    *text = limitUtf8(newText.toStdString(), kMaxBytes);
    const juce::Component::SafePointer<CTextProperty> self(this);
    listener.namesChanged();
    if (self != nullptr)
        refresh();
}

juce::String CTextProperty::getText() const
{
    return juce::String::fromUTF8(text->data(), (int) text->size());
}

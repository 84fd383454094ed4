/*
 * Validates and orders dotted version strings: isValid checks characters, length and part count,
 * and compare walks the dot-split parts pairwise, padding the shorter list with "0" parts.
 */
#include "app/VersionNumber.h"

namespace versionnumber
{
namespace
{
juce::StringArray partsOf(const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens(text, ".", {});
    return parts;
}

// Parts may be longer than any integer type holds: compare them as digit
// strings without their leading zeros.
int compareParts(juce::String a, juce::String b)
{
    // Trimming makes "007" equal "7", and an all-zero part becomes empty and equal to another such
    // part. After that the longer digit string is larger, so "10" beats "9"; equal lengths compare
    // character by character.
    a = a.trimCharactersAtStart("0");
    b = b.trimCharactersAtStart("0");
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare(b);
}
} // namespace

bool isValid(const juce::String& text)
{
    if (text.isEmpty() || text.length() > kMaxLength || !text.containsOnly("0123456789."))
        return false;
    const auto parts = partsOf(text);
    // "1.2.3.4.5" has five parts, one more than kMaxPoints + 1 allows.
    if (parts.size() > kMaxPoints + 1)
        return false;
    for (const auto& p : parts)
        if (p.isEmpty())
            return false;
    return true;
}

int compare(const juce::String& a, const juce::String& b)
{
    const auto pa = partsOf(a);
    const auto pb = partsOf(b);
    for (int i = 0; i < juce::jmax(pa.size(), pb.size()); ++i)
    {
        const auto x = i < pa.size() ? pa[i] : juce::String("0");
        const auto y = i < pb.size() ? pb[i] : juce::String("0");
        if (const int c = compareParts(x, y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}
} // namespace versionnumber

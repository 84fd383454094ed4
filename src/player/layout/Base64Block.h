#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The framework's memory-block base-64 text ("COUNT." then one character per
// 6 bits, lowest bits first), decoded with the count checked against the
// characters that follow it, so a hostile count cannot make us allocate.
namespace layout
{
// Decodes `text` into `out`. False, with the reason in `error`, when there is
// no ".", the count is not a non-negative number or exceeds what the
// characters can hold. Characters the framework's decoder skips are skipped.
bool decodeBase64Block(juce::StringRef text, juce::MemoryBlock& out, std::string& error);

// The framework's encoding of `data`.
juce::String encodeBase64Block(const juce::MemoryBlock& data);
} // namespace layout

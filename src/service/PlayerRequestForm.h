#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

// The two modal dialogs that ask for a new player's names and plug-in id.
namespace playerrequestform
{
inline constexpr int kMaxNameLength = 64;
inline constexpr const char* kNameCharacters =
    "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_&. ";
inline constexpr const char* kVendorField = "vendor name";
inline constexpr const char* kPlayerField = "player name";
inline constexpr const char* kIdField = "unique ID";

struct Request
{
    juce::String vendor;
    juce::String player;
    juce::String id;
};

// "Request Custom Player" with the two name fields, OK and Cancel.
std::unique_ptr<juce::AlertWindow> createNamesForm();
// The id form, prefilled with the id the names suggest.
std::unique_ptr<juce::AlertWindow> createIdForm(const juce::String& vendor, const juce::String& player);

// Runs both forms modally; nothing when either was cancelled. With boxes
// suppressed (scripted runs) nobody could fill them in: counts as cancelled.
std::optional<Request> ask();
} // namespace playerrequestform

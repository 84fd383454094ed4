#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Every message box of the application goes through here. With the
// environment variable ORVEL_NO_MODAL_BOXES set (automated runs) no box is
// shown: the text is written to stderr and kept in a history, and questions
// take the answers queued with queueAnswer, then those listed in
// ORVEL_ANSWERS (comma-separated button texts such as yes,no,cancel,ok, in the
// order the questions come); once both are used up every question is
// dismissed, which callers treat as cancel.
namespace messageboxes
{
inline constexpr const char* kSuppressVariable = "ORVEL_NO_MODAL_BOXES";
inline constexpr const char* kAnswersVariable = "ORVEL_ANSWERS";

struct Record
{
    juce::MessageBoxIconType icon;
    juce::String title;
    juce::String message;
    juce::StringArray buttons;
};

bool suppressed();
// Suppression can also be switched on in-process (before any box appears).
void setSuppressed(bool shouldSuppress);

// Returns at once; the box closes itself.
void showAsync(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
// Modal: returns when the user pressed the button.
void showModal(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
               const juce::String& buttonText);
// Modal question; returns the index of the pressed button (0 for the first),
// or -1 when the box was dismissed. Suppressed: the next queued answer or -1.
int ask(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
        const juce::StringArray& buttons);

// What the suppressed boxes would have shown, oldest first.
const std::vector<Record>& history();
void clearHistory();
void queueAnswer(int buttonIndex);
// Replaces the scripted answers (the same form as ORVEL_ANSWERS).
void setScriptedAnswers(const juce::String& commaSeparatedWords);
} // namespace messageboxes

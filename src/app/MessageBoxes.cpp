/*
 * Routes every box through one process-wide state created on first use; when suppressed, each call
 * is logged and recorded, and ask takes the queued indices first, then the scripted words, and
 * otherwise returns -1.
 */
#include "app/MessageBoxes.h"

#include <deque>
#include <iostream>

namespace messageboxes
{
namespace
{
struct State
{
    // Set to 0 or 1 by setSuppressed, after which the environment variable is no longer read.
    int suppressedOverride = -1; // -1: follow the environment
    std::vector<Record> history;
    std::deque<int> answers;
    // Scripted answers from the environment, consumed in the order asked.
    juce::StringArray scriptedAnswers = juce::StringArray::fromTokens(
        juce::SystemStats::getEnvironmentVariable(kAnswersVariable, {}), ",", {});
};

State& state()
{
    static State s;
    return s;
}

// The button whose text is the scripted word ("yes", "no", "cancel", "ok"), or
// -1 (dismissed) when the box has no such button.
int scriptedAnswer(const juce::StringArray& buttons)
{
    auto& words = state().scriptedAnswers;
    if (words.isEmpty())
        return -1;
    // With ORVEL_ANSWERS set to "yes, no" and buttons Yes, No, Cancel, the first question gets 0
    // and the second gets 1 after trimming, matched regardless of case; a word that matches no
    // button is still used up and gives -1.
    const auto word = words[0].trim();
    words.remove(0);
    return buttons.indexOf(word, true);
}

void record(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
            const juce::StringArray& buttons)
{
    // Newlines become " | " so each box takes a single stderr line.
    std::cerr << "[message box] " << title << ": " << message.replace("\n", " | ") << std::endl;
    state().history.push_back({ icon, title, message, buttons });
}
} // namespace

bool suppressed()
{
    if (state().suppressedOverride >= 0)
        return state().suppressedOverride == 1;
    return juce::SystemStats::getEnvironmentVariable(kSuppressVariable, {}).isNotEmpty();
}

void setSuppressed(bool shouldSuppress)
{
    state().suppressedOverride = shouldSuppress ? 1 : 0;
}

void showAsync(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    if (suppressed())
        return record(icon, title, message, { "OK" });
    juce::AlertWindow::showMessageBoxAsync(icon, title, message);
}

void showModal(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
               const juce::String& buttonText)
{
    if (suppressed())
        return record(icon, title, message, { buttonText });
    juce::AlertWindow::showMessageBox(icon, title, message, buttonText);
}

int ask(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
        const juce::StringArray& buttons)
{
    if (suppressed())
    {
        record(icon, title, message, buttons);
        // Queued indices are returned as given, without being checked against the buttons.
        if (state().answers.empty())
            return scriptedAnswer(buttons);
        const int answer = state().answers.front();
        state().answers.pop_front();
        return answer;
    }

    auto options = juce::MessageBoxOptions().withIconType(icon).withTitle(title).withMessage(message);
    for (const auto& b : buttons)
        options = options.withButton(b);
    // The framework numbers the buttons 1, 2, ... with the last one as 0.
    const int result = juce::AlertWindow::show(options);
    if (buttons.isEmpty())
        return -1;
    // With three buttons, a result of 1 gives 0, 2 gives 1 and 0 gives 2.
    return result == 0 ? buttons.size() - 1 : result - 1;
}

const std::vector<Record>& history()
{
    return state().history;
}

void clearHistory()
{
    state().history.clear();
    // The scripted words are left as they are.
    state().answers.clear();
}

void queueAnswer(int buttonIndex)
{
    state().answers.push_back(buttonIndex);
}

void setScriptedAnswers(const juce::String& commaSeparatedWords)
{
    // Tokens are split on commas only and are trimmed later, when each one is used.
    state().scriptedAnswers = juce::StringArray::fromTokens(commaSeparatedWords, ",", {});
}
} // namespace messageboxes

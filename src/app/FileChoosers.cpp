/*
 * Keeps a process-wide state, created on first use, that holds the request history and a queue of
 * answers; browse either consumes that queue or opens a real juce::FileChooser.
 */
#include "app/FileChoosers.h"

#include "app/MessageBoxes.h"

#include <deque>
#include <iostream>

namespace filechoosers
{
namespace
{
struct State
{
    std::vector<Request> history;
    std::deque<juce::File> answers;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

juce::File browse(const Request& request)
{
    if (messageboxes::suppressed())
    {
        std::cerr << "[file chooser] " << request.title << " (" << request.filter << ") at "
                  << request.start.getFullPathName() << std::endl;
        state().history.push_back(request);
        if (state().answers.empty())
            return {};
        // Each answer is used once, in the order queueAnswer added it.
        const auto answer = state().answers.front();
        state().answers.pop_front();
        return answer;
    }

    juce::FileChooser chooser(request.title, request.start, request.filter);
    if (request.save)
        return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

const std::vector<Request>& history()
{
    return state().history;
}

void clearHistory()
{
    state().history.clear();
    // Clearing the history also drops any answers still waiting in the queue.
    state().answers.clear();
}

void queueAnswer(const juce::File& file)
{
    state().answers.push_back(file);
}
} // namespace filechoosers

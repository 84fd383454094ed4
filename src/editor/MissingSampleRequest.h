#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// The loading thread's request to locate a missing sample, answered on the
// message thread (where choosers may open) while the loading thread waits.
namespace missingSampleRequest
{
// Message thread: the located path for a stored path, or empty.
using Answer = std::function<juce::String(const juce::String& storedPath)>;

// Any thread. Runs answer on the message thread (directly when already there)
// and writes its result into replacement (size bytes). A result that does not
// fit is never cut: the buffer stays empty and tooLong runs on the message
// thread. A loading thread asked to stop gives up waiting with an empty answer.
void answer(const char* storedPath, char* replacement, size_t size, const Answer& answer,
            const std::function<void(const juce::String&)>& tooLong);
} // namespace missingSampleRequest

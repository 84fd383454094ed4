/*
 * Fills a caller's fixed-size text buffer with the located path of a missing sample, asking on the
 * message thread. A call made on the message thread asks directly. Any other thread posts the
 * request and waits, and gives up if the post fails or its thread is asked to exit. An answer that
 * does not fit is reported through tooLong and replaced by empty.
 */
#include "MissingSampleRequest.h"

#include "MissingSampleLocator.h"

#include <juce_events/juce_events.h>

namespace missingSampleRequest
{
namespace
{
// Message thread: the answer when it fits, else empty after telling the user.
juce::String fittingAnswer(const juce::String& stored, size_t size, const Answer& answer,
                           const std::function<void(const juce::String&)>& tooLong)
{
    juce::String located = answer(stored);
    // One byte is kept for the terminator: with size 10, a 9-byte path fits and a 10-byte one does
    // not.
    if (located.getNumBytesAsUTF8() + 1 > size)
    {
        if (tooLong)
            tooLong(located);
        return {};
    }
    return located;
}

struct Pending
{
    juce::WaitableEvent done;
    juce::String result;
};
} // namespace

void answer(const char* storedPath, char* replacement, size_t size, const Answer& ask,
            const std::function<void(const juce::String&)>& tooLong)
{
    if (replacement == nullptr || size == 0)
        return;
    // Emptied from the start, so every early return below leaves an empty answer.
    replacement[0] = '\0';
    const juce::String stored = juce::String::fromUTF8(storedPath != nullptr ? storedPath : "");

    juce::String located;
    if (juce::MessageManager::existsAndIsCurrentThread())
        located = fittingAnswer(stored, size, ask, tooLong);
    else
    {
        // Shared: a loading thread that stops waiting must not leave the
        // message thread writing into freed memory.
        auto pending = std::make_shared<Pending>();
        if (!juce::MessageManager::callAsync([pending, stored, size, ask, tooLong] {
                pending->result = fittingAnswer(stored, size, ask, tooLong);
                pending->done.signal();
            }))
            return;
        // Polls every 50 ms, so a loading thread told to stop returns with the buffer still empty.
        while (!pending->done.wait(50))
            if (juce::Thread::currentThreadShouldExit())
                return;
        located = pending->result;
    }
    MissingSampleLocator::copyToBuffer(located, replacement, size);
}
} // namespace missingSampleRequest

#pragma once

#include "service/HttpWorker.h"

// The player build service's calls: JSON bodies POSTed to one endpoint, JSON
// replies whose "ret" is 0 on success and whose "msg" says why otherwise.
namespace buildservice
{
inline constexpr int kTimeoutMs = 10000;

juce::String listBody(const juce::StringArray& ids);
// The properties in the order the service expects.
juce::String addBody(const juce::String& id, const juce::String& vendor, const juce::String& player,
                     const juce::String& vendorId, const juce::String& version);
juce::String removeBody(const juce::String& id);

HttpCall makeCall(const juce::String& serviceUrl, const juce::String& body);

struct Reply
{
    enum class Kind
    {
        unreachable, // no HTTP answer at all
        unreadable,  // an answer that is not a JSON object
        failed,      // "ret" missing, not the integer 0, or an HTTP error
        succeeded
    };
    Kind kind = Kind::unreachable;
    juce::String message; // "msg" of a failure, or why it failed
    juce::var json;       // the parsed object
};

// Replies are untrusted: only an HTTP 200 with "ret" the integer 0 succeeds.
Reply parseReply(const HttpReply& reply);
} // namespace buildservice

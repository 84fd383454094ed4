#pragma once

#include "service/HttpWorker.h"

#include <functional>

// "Check For Updates...": asks the update endpoint for the newest editor
// version on a worker thread, so the window keeps working while it waits,
// and tells the user the outcome in a message box.
class UpdateChecker
{
public:
    static constexpr int kTimeoutMs = 10000;
    // An answer is a version number; nothing longer is read.
    static constexpr int kMaxAnswerBytes = 1024;

    inline static const juce::String kUnreachable = "Unable to reach update server.";
    inline static const juce::String kLatestPrefix = "You are using the latest version: ";
    inline static const juce::String kNewerPrefix = "You are out of date, a newer version is available: ";
    inline static const juce::String kNewerSuffix = "\nGo to update website now?";

    enum class Verdict
    {
        unreachable,
        latest,
        newer
    };

    struct Result
    {
        Verdict verdict = Verdict::unreachable;
        juce::String latestVersion; // the trimmed answer when it was a version
    };

    // Only an HTTP 200 whose trimmed body is a version number counts.
    static Result judge(const HttpReply& reply, const juce::String& ownVersion);

    explicit UpdateChecker(int timeoutMs = kTimeoutMs);

    // Message thread. Starts a check unless one is running; the result is
    // shown when it arrives.
    void check();
    bool isChecking() const { return checking; }
    // Called after the result was shown (tests wait for it).
    std::function<void()> onFinished;

private:
    void present(const Result& result);

    int timeoutMs;
    bool checking = false;
    HttpWorker worker { "Update check" };
};

/*
 * Fetches the newest version number through an HttpWorker call, turns the reply into a Verdict
 * with judge, and shows that verdict with present. The checking flag is set by check and cleared
 * in the reply callback, so at most one request is outstanding at a time. onFinished fires only
 * after the outcome has been presented.
 */
#include "app/UpdateChecker.h"

#include "app/AppInfo.h"
#include "app/MessageBoxes.h"
#include "app/VersionNumber.h"
#include "service/WebAddresses.h"
#include "service/WebBrowser.h"

UpdateChecker::Result UpdateChecker::judge(const HttpReply& reply, const juce::String& ownVersion)
{
    // A server error page, a captive portal's login page or a cut-off answer
    // must never read as "no newer version".
    const auto text = reply.body.trim();
    // A failed reply, a status other than 200 or a body that is not a valid version all return the
    // default Result, whose verdict is unreachable.
    if (!reply.answered || reply.status != 200 || !versionnumber::isValid(text))
        return {};
    // Equal versions count as latest. Own "2.10" against the answer "2.10.0" gives 0, while
    // against "2.11" it gives -1 and so newer.
    return { versionnumber::compare(ownVersion, text) >= 0 ? Verdict::latest : Verdict::newer, text };
}

UpdateChecker::UpdateChecker(int timeout) : timeoutMs(timeout)
{
}

void UpdateChecker::check()
{
    if (checking)
        return;
    checking = true;
    HttpCall call;
    call.url = webaddresses::updateUrl();
    call.timeoutMs = timeoutMs;
    call.maxBodyBytes = kMaxAnswerBytes;
    worker.post(call, [this](const HttpReply& reply) {
        // The flag is cleared before the result is shown, so isChecking is already false when
        // onFinished runs.
        checking = false;
        present(judge(reply, appinfo::kEditorVersion));
        if (onFinished)
            onFinished();
    });
}

void UpdateChecker::present(const Result& result)
{
    constexpr auto noIcon = juce::MessageBoxIconType::NoIcon;
    switch (result.verdict)
    {
    case Verdict::unreachable:
        messageboxes::showAsync(noIcon, appinfo::kProductName, kUnreachable);
        return;
    case Verdict::latest:
        messageboxes::showAsync(noIcon, appinfo::kProductName, kLatestPrefix + appinfo::kEditorVersion);
        return;
    case Verdict::newer:
        // ask returns the index of the pressed button; only 0, OK, goes on to open the download
        // page.
        if (messageboxes::ask(noIcon, appinfo::kProductName, kNewerPrefix + result.latestVersion + kNewerSuffix,
                              { "OK", "Cancel" })
            != 0)
            return;
        if (const auto page = webaddresses::downloadUrl(); !webbrowser::open(page))
            messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                    "No web browser could be started. The download page is at\n" + page);
        return;
    }
}

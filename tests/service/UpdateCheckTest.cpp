// "Check For Updates..." against a local server: every kind of answer, a slow
// server, a closed port, and the editor's own command.

#include "service/ServiceTestSupport.h"

#include "app/AppInfo.h"
#include "app/CEditorApp.h"
#include "app/CMainWindow.h"
#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "app/UpdateChecker.h"
#include "service/WebAddresses.h"

#include <gtest/gtest.h>

using namespace servicetest;

namespace
{
// With a one-second time-out, the slow, trickling and closed-port cases finish quickly.
constexpr int kShortTimeoutMs = 1000;
const juce::String kDownloadPage = "https://orvel.example/download/linux";

struct Case
{
    const char* name;
    Response response;
    const char* expectedMessage; // the box's message
};

// Runs one check against the server and returns the boxes it showed.
// A question, if one comes, gets the given answer (0 OK, 1 Cancel).
std::vector<messageboxes::Record> runCheck(UpdateChecker& checker, int answer = 1)
{
    // The history is cleared and one answer queued first, so the records returned belong to this
    // check alone. check must return while still running, and the result box appears only while
    // the loop is being pumped.
    messageboxes::clearHistory();
    messageboxes::queueAnswer(answer);
    bool finished = false;
    checker.onFinished = [&] { finished = true; };
    checker.check();
    EXPECT_TRUE(checker.isChecking()); // returned at once: the window keeps running
    EXPECT_TRUE(waitUntil([&] { return finished; }, 15000));
    return messageboxes::history();
}
} // namespace

TEST(UpdateCheck, TellsTheTruthForEveryAnswer)
{
    // Each case is one Response: status, body, content type, delay and hang-up. A newer version
    // shows the server's number, and an equal or older one shows the running 2.10.3. Every other
    // answer shows the unreachable text.
    const Case cases[] = {
        { "newer", { 200, "2.11.0" }, "You are out of date, a newer version is available: 2.11.0\nGo to update website now?" },
        { "same", { 200, "2.10.3\n" }, "You are using the latest version: 2.10.3" },
        { "older by integers", { 200, "2.9.0" }, "You are using the latest version: 2.10.3" },
        { "not found", { 404, "404 Not Found" }, "Unable to reach update server." },
        { "server error page", { 500, "<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html" },
          "Unable to reach update server." },
        { "not a number", { 200, "latest" }, "Unable to reach update server." },
        { "captive portal", { 200, "<html>Please sign in</html>", "text/html" }, "Unable to reach update server." },
        { "hang-up", { 200, "", "text/plain", 0, true }, "Unable to reach update server." },
    };
    // This handler is replaced before every case, so it is never used.
    TestHttpServer server([](const Request&) { return Response {}; });
    ScopedEnv updateUrl(webaddresses::kUpdateVariable, server.url("/orvel/latest"));
    ScopedEnv downloadUrl(webaddresses::kDownloadVariable, kDownloadPage);
    UpdateChecker checker(kShortTimeoutMs);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const Request&) { return c.response; });
        const auto boxes = runCheck(checker);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, appinfo::kProductName);
        EXPECT_EQ(boxes[0].message, c.expectedMessage);
        EXPECT_EQ(boxes[0].icon, juce::MessageBoxIconType::NoIcon);
    }
    const auto requests = server.requests();
    // One recorded request per case, the hang-up included, shows that every check asked the server
    // anew.
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/orvel/latest");
}

TEST(UpdateCheck, OkOpensTheDownloadPageInTheBrowser)
{
    TestHttpServer server([](const Request&) { return Response { 200, "2.11.0" }; });
    ScopedEnv updateUrl(webaddresses::kUpdateVariable, server.url("/latest"));
    ScopedEnv downloadUrl(webaddresses::kDownloadVariable, kDownloadPage);
    BrowserRecorder browser;
    UpdateChecker checker(kShortTimeoutMs);

    // Cancel must open nothing, so a short 300 ms wait is enough to notice a stray launch.
    auto boxes = runCheck(checker, 1); // Cancel: nothing opens
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, juce::StringArray({ "OK", "Cancel" }));
    EXPECT_TRUE(browser.opened(300).isEmpty());

    // OK opens the page set by the download variable, not the address that was checked.
    runCheck(checker, 0); // OK
    EXPECT_EQ(browser.opened(), juce::StringArray(kDownloadPage));
}

TEST(UpdateCheck, SlowServerAndClosedPortAreUnreachable)
{
    // The /trickle body is 6 + 2000 = 2006 bytes at one byte per 8 ms, about 16 s in all, though
    // bytes keep arriving steadily. /slow waits 6 s before answering, and the closed port refuses
    // at once.
    TestHttpServer server([](const Request& r) {
        if (r.path == "/trickle") // fast enough for the network library, never done
            return Response { 200, "2.11.0" + juce::String::repeatedString(" ", 2000), "text/plain", 0, false, 8 };
        return Response { 200, "2.11.0", "text/plain", 6000 };
    });
    for (const auto& url : { server.url("/slow"), server.url("/trickle"),
                             "http://127.0.0.1:" + juce::String(TestHttpServer::closedPort()) + "/" })
    {
        SCOPED_TRACE(url.toStdString());
        ScopedEnv updateUrl(webaddresses::kUpdateVariable, url);
        UpdateChecker checker(kShortTimeoutMs);
        const auto started = juce::Time::getMillisecondCounter();
        const auto boxes = runCheck(checker);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, UpdateChecker::kUnreachable);
        // Given up after the time-out, long before the server would have answered.
        EXPECT_LT(juce::Time::getMillisecondCounter() - started, 4000u);
    }
}

TEST(UpdateCheck, RefusedOverrideIsUnreachableNotTheDefault)
{
    // The server is running, but the refused override must give the unreachable box rather than a
    // fallback to the default address.
    TestHttpServer server([](const Request&) { return Response { 200, "2.11.0" }; });
    // Plain http to another machine is never used.
    ScopedEnv updateUrl(webaddresses::kUpdateVariable, "http://orvel.example/latest");
    UpdateChecker checker(kShortTimeoutMs);
    const auto boxes = runCheck(checker);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, UpdateChecker::kUnreachable);
}

TEST(UpdateCheck, QuittingDoesNotWaitForASlowServer)
{
    TestHttpServer server([](const Request&) { return Response { 200, "2.11.0", "text/plain", 30000 }; });
    ScopedEnv updateUrl(webaddresses::kUpdateVariable, server.url("/slow"));
    messageboxes::clearHistory();
    // Destroying the checker during the request must return within 3 s although the server holds
    // its answer for 30 s. The server's own destructor then ends that wait.
    auto checker = std::make_unique<UpdateChecker>(); // the real 10 s time-out
    checker->check();
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }, 5000));
    const auto started = juce::Time::getMillisecondCounter();
    checker.reset();
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 3000u);
    // The answer that never came shows nothing afterwards.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(messageboxes::history().empty());
}

TEST(UpdateCheck, HelpMenuItemOffersTheDownloadPage)
{
    if (!guiAvailable())
        GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    FreshSettings settings;
    TestHttpServer server([](const Request&) { return Response { 200, "2.11.0" }; });
    ScopedEnv updateUrl(webaddresses::kUpdateVariable, server.url("/latest"));
    ScopedEnv downloadUrl(webaddresses::kDownloadVariable, kDownloadPage);
    BrowserRecorder browser;
    CEditorApp app;
    app.initialise({});
    // Pumping briefly lets the startup work queued on the message loop run before the menu is
    // read.
    waitUntil([] { return false; }, 200);
    auto& menu = app.getMainWindow()->getMenu();

    // The item under "Help", chosen the way the menu bar does it.
    const juce::PopupMenu::Item* item = nullptr;
    const auto names = menu.getMenuBarNames();
    const auto help = menu.getMenuForIndex(names.indexOf("Help"), "Help");
    // The Help menu is built as the menu bar builds it, and the matching item is looked for inside
    // it.
    for (juce::PopupMenu::MenuItemIterator it(help); it.next();)
        if (it.getItem().text == "Check For Updates...")
            item = &it.getItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled);
    ASSERT_NE(item->commandManager, nullptr);

    messageboxes::clearHistory();
    messageboxes::queueAnswer(0);
    juce::ApplicationCommandTarget::InvocationInfo info(item->itemID);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    // The second argument asks for asynchronous invocation, so the box appears only while the loop
    // is pumped below.
    ASSERT_TRUE(item->commandManager->invoke(info, true));
    ASSERT_TRUE(waitUntil([&] { return !messageboxes::history().empty(); }, 15000));
    EXPECT_EQ(messageboxes::history()[0].message,
              "You are out of date, a newer version is available: 2.11.0\nGo to update website now?");
    EXPECT_EQ(browser.opened(), juce::StringArray(kDownloadPage));
    app.shutdown();
}

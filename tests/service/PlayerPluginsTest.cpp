// The "Player Plugins" dialog against a local build service: listing, adding,
// removing, downloading, and replies that must store and open nothing.

#include "service/FakeBuildService.h"
#include "service/ServiceTestSupport.h"

#include "app/AppSettings.h"
#include "app/CDialogWindow.h"
#include "app/CLookAndFeel.h"
#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"
#include "service/CExportDlg.h"
#include "service/PluginId.h"
#include "service/WebAddresses.h"

#include <gtest/gtest.h>

using namespace servicetest;

namespace
{
const juce::String kMacLink = "https://builds.orvel.example/abcd/mac.zip";
const juce::String kWinLink = "https://builds.orvel.example/abcd/win.zip";

// Each test gets its own temporary settings file, browser recorder, fake service and default look
// and feel. The members depend on their declaration order: settingsFile needs dir, and settings
// needs settingsFile.
class PlayerPlugins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared so that each test's assertions see only the message boxes it raised itself.
        messageboxes::clearHistory();
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
    }

    void TearDown() override
    {
        // The window goes first, so no component still uses the look and feel when the default is
        // cleared and look is destroyed.
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    std::unique_ptr<juce::PropertiesFile> openSettings() const
    {
        // Each call builds a fresh PropertiesFile that reads the file as it is now, so
        // storedIdsOnDisk reports what was saved rather than what settings holds in memory.
        const auto options = appsettings::appSettingsOptions();
        return std::make_unique<juce::PropertiesFile>(settingsFile, options);
    }

    void storeIds(const juce::String& ids)
    {
        settings->setValue(CExportDlg::kSettingsKey, ids);
        // Saved at once, so a dialog or a later openSettings reads these ids from disk.
        settings->saveIfNeeded();
    }

    // The dialog in its window, as the shell shows it.
    CExportDlg& makeDialog(const juce::String& url)
    {
        // The returned reference is valid only while window lives; window.reset() ends it.
        auto* content = new CExportDlg(*settings, url);
        window = std::make_unique<CDialogWindow>("Player Plugins", content, 600, 500);
        // Shown only with a display; without one the dialog is driven while hidden.
        if (guiAvailable())
            window->setVisible(true);
        return *content;
    }

    // Clicks a button through its own click handling (which ignores a disabled button).
    void click(juce::Button& button) { button.triggerClick(); }

    // Waits until `count` more calls have been answered and handled.
    void waitForCalls(CExportDlg& dialog, int count = 1)
    {
        int finished = 0;
        // The handler captures the local counter by reference, so it is removed before returning.
        dialog.onCallFinished = [&] { ++finished; };
        EXPECT_TRUE(waitUntil([&] { return finished >= count; }, 15000));
        dialog.onCallFinished = nullptr;
        // The always-false predicate just pumps the loop for 20 ms.
        waitUntil([] { return false; }, 20); // let queued clicks settle
    }

    juce::StringArray storedIdsOnDisk() const
    {
        juce::StringArray ids;
        // removeEmptyStrings makes a missing or empty value give an empty array rather than one
        // empty id.
        ids.addTokens(openSettings()->getValue(CExportDlg::kSettingsKey), "\n", {});
        ids.removeEmptyStrings();
        return ids;
    }

    void screenshot(const juce::String& name)
    {
        if (window != nullptr && guiAvailable())
        {
            auto image = window->createComponentSnapshot(window->getLocalBounds());
            juce::FileOutputStream out(outputFolder().getChildFile(name + ".png"));
            // The stream appends, so rewinding and truncating makes it overwrite an earlier
            // snapshot of the same name.
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }

    CLookAndFeel look;
    testsupport::TempDir dir;
    juce::File settingsFile { juce::File(dir.path().string()).getChildFile("appsettings.dat") };
    std::unique_ptr<juce::PropertiesFile> settings = openSettings();
    BrowserRecorder browser;
    FakeBuildService service;
    std::unique_ptr<CDialogWindow> window;
};
} // namespace

TEST_F(PlayerPlugins, RefreshListsTheStoredIdsAndShowsTheRows)
{
    storeIds("abcd\nwxyz");
    service.addPlayer("abcd", { "Orvel", "Grand", "ready", "2.10.3", kMacLink, kWinLink });
    service.addPlayer("wxyz", { "Orvel", "Upright", "building" });
    auto& dialog = makeDialog(service.url());
    EXPECT_EQ(dialog.getPluginIds(), juce::StringArray({ "abcd", "wxyz" }));

    // The two stored ids should go out in a single get call, with the status reading checking...
    // until the reply arrives.
    dialog.refresh();
    EXPECT_EQ(dialog.getStatusText(), "checking...");
    waitForCalls(dialog);

    const auto requests = service.http().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api");
    EXPECT_EQ(requests[0].headers["content-type"], "application/json; charset=utf-8");
    // Both sides are reserialised on one line, so spacing in the sent body cannot affect the
    // comparison.
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(requests[0].body), true),
              R"({"method": "get", "params": {"ids": ["abcd", "wxyz"]}})");

    EXPECT_EQ(dialog.getStatusText(), "");
    ASSERT_EQ(dialog.getTable().getNumRows(), 2);
    EXPECT_EQ(dialog.getRows()[1]["player"].toString(), "Upright");
    // With no row selected, both download buttons are disabled.
    EXPECT_FALSE(dialog.getMacButton().isEnabled());
    EXPECT_FALSE(dialog.getWinButton().isEnabled());
    dialog.getTable().selectRow(1);
    // No download links yet: both stay disabled.
    EXPECT_FALSE(dialog.getMacButton().isEnabled());
    EXPECT_FALSE(dialog.getWinButton().isEnabled());
    dialog.getTable().selectRow(0);
    EXPECT_TRUE(dialog.getMacButton().isEnabled());
    EXPECT_TRUE(dialog.getWinButton().isEnabled());
    screenshot("player-plugins-listing");

    // Sorted by a column, and still so after the next listing.
    dialog.getTable().getHeader().setSortColumnId(CExportDlg::playerColumn, false);
    EXPECT_TRUE(waitUntil([&] { return dialog.getRows()[0]["player"].toString() == "Upright"; }, 2000));
    dialog.refresh();
    waitForCalls(dialog);
    EXPECT_EQ(dialog.getRows()[0]["player"].toString(), "Upright");
    EXPECT_EQ(dialog.getRows()[1]["player"].toString(), "Grand");
}

TEST_F(PlayerPlugins, AddSendsTheNamesAndStoresTheReturnedId)
{
    auto& dialog = makeDialog(service.url());
    const auto id = pluginid::makePluginId("A", "B");
    // Replaces the form with a fixed answer, so no dialog has to be filled in.
    dialog.askForRequest = [&] { return playerrequestform::Request { "A", "B", id }; };

    click(dialog.getAddButton());
    // A successful add starts a listing of the stored ids, so two calls are awaited.
    waitForCalls(dialog, 2); // the add, then the listing it starts

    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(juce::JSON::toString(calls[0], true),
              R"j({"method": "add", "params": {"id": "11I5", "vendor": "A", "player": "B", "vendorId": "111)", )j"
              R"j("version": "2.10.3"}})j");
    EXPECT_EQ(juce::JSON::toString(calls[1], true), R"({"method": "get", "params": {"ids": ["11I5"]}})");
    EXPECT_EQ(dialog.getPluginIds(), juce::StringArray("11I5"));
    EXPECT_EQ(storedIdsOnDisk(), juce::StringArray("11I5"));
    EXPECT_EQ(dialog.getTable().getNumRows(), 1);
    // A successful add raises no message box.
    EXPECT_TRUE(messageboxes::history().empty());

    // After a restart the stored ids are asked for.
    window.reset();
    settings = openSettings();
    auto& again = makeDialog(service.url());
    again.refresh();
    waitForCalls(again);
    EXPECT_EQ(juce::JSON::toString(service.calls().back(), true), R"({"method": "get", "params": {"ids": ["11I5"]}})");
    EXPECT_EQ(again.getRows()[0]["vendor"].toString(), "A");
}

TEST_F(PlayerPlugins, AddRefusesIncompleteFormsAndTheSixthPlayer)
{
    auto& dialog = makeDialog(service.url());
    // Rejected, in order: an empty vendor, an id of three characters, and an id with a slash. Each
    // raises exactly one Error box.
    for (const auto& request : { playerrequestform::Request { "", "B", "abcd" },
                                 playerrequestform::Request { "A", "B", "abc" },
                                 playerrequestform::Request { "A", "B", "ab/d" } })
    {
        messageboxes::clearHistory();
        dialog.requestPlayer(request);
        ASSERT_EQ(messageboxes::history().size(), 1u);
        EXPECT_EQ(messageboxes::history()[0].title, "Error");
        EXPECT_EQ(messageboxes::history()[0].message, "Make sure all fields are filled, unique ID should have 4 characters");
    }

    window.reset();
    // Five stored ids fill the limit, so Add must refuse before showing the form or sending any
    // request.
    storeIds("aaaa bbbb cccc dddd eeee");
    auto& full = makeDialog(service.url());
    bool formShown = false;
    full.askForRequest = [&] {
        formShown = true;
        return std::optional<playerrequestform::Request>();
    };
    messageboxes::clearHistory();
    click(full.getAddButton());
    waitUntil([] { return !messageboxes::history().empty(); }, 2000);
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_EQ(messageboxes::history()[0].title, "Limit");
    EXPECT_EQ(messageboxes::history()[0].message, "Remove some before requesting a new one");
    EXPECT_FALSE(formShown);
    EXPECT_TRUE(service.http().requests().empty());
}

TEST_F(PlayerPlugins, RemoveDeletesTheRowsIdNotTheIdAtTheRowsIndex)
{
    storeIds("aaaa\nbbbb\ncccc");
    for (const auto* id : { "aaaa", "bbbb", "cccc" })
        service.addPlayer(id, { "V", id });
    // The listing order differs from the stored order, so table row 0 is cccc while stored index 0
    // is aaaa. Removing by index would remove the wrong player.
    service.listingOrder = { "cccc", "aaaa", "bbbb" };
    auto& dialog = makeDialog(service.url());
    dialog.refresh();
    waitForCalls(dialog);
    ASSERT_EQ(dialog.getTable().getNumRows(), 3);

    dialog.getTable().selectRow(0); // "cccc", stored third
    ASSERT_TRUE(dialog.getRemoveButton().isEnabled());
    // The first confirmation box is answered Cancel. Only the initial listing must reach the
    // service.
    messageboxes::queueAnswer(1); // Cancel
    click(dialog.getRemoveButton());
    waitUntil([] { return !messageboxes::history().empty(); }, 2000);
    EXPECT_EQ(messageboxes::history()[0].title, "Confirm");
    EXPECT_EQ(messageboxes::history()[0].message, "Are you sure to remove selected player?");
    EXPECT_EQ(service.http().requests().size(), 1u);

    messageboxes::queueAnswer(0); // OK
    click(dialog.getRemoveButton());
    // After OK, calls[0] is the first listing, calls[1] the removal and calls[2] the listing the
    // removal starts.
    waitForCalls(dialog, 2); // the removal, then the listing
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(juce::JSON::toString(calls[1], true), R"({"method": "remove", "params": {"id": "cccc"}})");
    EXPECT_EQ(dialog.getPluginIds(), juce::StringArray({ "aaaa", "bbbb" }));
    EXPECT_EQ(storedIdsOnDisk(), juce::StringArray({ "aaaa", "bbbb" }));
    EXPECT_EQ(dialog.getTable().getNumRows(), 2);
}

TEST_F(PlayerPlugins, DownloadsOpenOnlyHttpsLinks)
{
    storeIds("abcd\nefgh");
    service.addPlayer("abcd", { "V", "Good", "ready", "2.10.3", kMacLink, "" });
    // The second player's links are a file address and a plain http address; neither may reach the
    // browser.
    service.addPlayer("efgh", { "V", "Bad", "ready", "2.10.3", "file:///etc/passwd", "http://builds.orvel.example/w.zip" });
    auto& dialog = makeDialog(service.url());
    dialog.refresh();
    waitForCalls(dialog);

    dialog.getTable().selectRow(0);
    // Row 0's win link is empty, so only its mac button is enabled.
    EXPECT_FALSE(dialog.getWinButton().isEnabled()); // its "win" is empty
    click(dialog.getMacButton());
    EXPECT_EQ(browser.opened(), juce::StringArray(kMacLink));

    dialog.getTable().selectRow(1);
    click(dialog.getMacButton());
    click(dialog.getWinButton());
    // Gives any queued opening time to reach the recorder before the check.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(browser.opened(300), juce::StringArray(kMacLink)); // nothing more
    EXPECT_EQ(dialog.getStatusText(), "The download link is not a secure (https) address.");
}

TEST_F(PlayerPlugins, BadRepliesStoreNothing)
{
    auto& dialog = makeDialog(service.url());
    // Every case sends the same valid form, so only the reply decides the outcome.
    dialog.askForRequest = [] { return playerrequestform::Request { "A", "B", "11I5" }; };
    const struct
    {
        const char* name;
        Response response;
        const char* message;
    } cases[] = {
        { "no ret", { 200, R"({"id": "11I5"})" }, "The player build service gave no result code." },
        { "foreign characters in the id", { 200, R"({"ret": 0, "id": "../x"})" },
          "The player build service returned an invalid player id." },
        { "an id of the wrong length", { 200, R"({"ret": 0, "id": "11I5x"})" },
          "The player build service returned an invalid player id." },
        { "refusal", { 200, R"({"ret": 7, "msg": "vendor name taken"})" }, "vendor name taken" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The override stays set across iterations and is replaced by each case.
        service.answer = [&](const juce::var&) { return c.response; };
        messageboxes::clearHistory();
        click(dialog.getAddButton());
        waitForCalls(dialog);
        // Each bad reply must leave no id in the dialog or on disk. It shows exactly one box, and
        // the status line carries the same text.
        EXPECT_TRUE(dialog.getPluginIds().isEmpty());
        EXPECT_TRUE(storedIdsOnDisk().isEmpty());
        ASSERT_EQ(messageboxes::history().size(), 1u);
        EXPECT_EQ(messageboxes::history()[0].title, "Failed to request player");
        EXPECT_EQ(messageboxes::history()[0].message, c.message);
        EXPECT_EQ(dialog.getStatusText(), c.message);
    }
}

TEST_F(PlayerPlugins, FailedListingEmptiesTheTableUnreadableOneKeepsIt)
{
    storeIds("abcd");
    service.addPlayer("abcd", { "V", "P" });
    auto& dialog = makeDialog(service.url());
    dialog.refresh();
    waitForCalls(dialog);
    ASSERT_EQ(dialog.getTable().getNumRows(), 1);

    // An HTML 500 cannot be read, so the table keeps its row and the status names the HTTP code.
    service.answer = [](const juce::var&) { return Response { 500, "<html>Bad gateway</html>", "text/html" }; };
    click(dialog.getRefreshButton());
    waitForCalls(dialog);
    EXPECT_EQ(dialog.getTable().getNumRows(), 1);
    EXPECT_EQ(dialog.getStatusText(), "The player build service gave an unreadable answer (HTTP 500).");

    // A readable refusal empties the table, and its msg becomes the status text.
    service.answer = [](const juce::var&) { return Response { 200, R"({"ret": 2, "msg": "maintenance"})" }; };
    click(dialog.getRefreshButton());
    waitForCalls(dialog);
    EXPECT_EQ(dialog.getTable().getNumRows(), 0);
    EXPECT_EQ(dialog.getStatusText(), "maintenance");
}

TEST_F(PlayerPlugins, UnreachableServiceIsReportedNotLeftChecking)
{
    // The first address has no server listening. The second is plain http to a non-local host,
    // which the dialog refuses. Both must end on kUnreachable rather than staying at checking...
    for (const auto& url : { "http://127.0.0.1:" + juce::String(TestHttpServer::closedPort()) + "/api",
                             juce::String("http://orvel.example/api") /* plain http elsewhere: refused */ })
    {
        SCOPED_TRACE(url.toStdString());
        // Each pass builds a new dialog, so the previous window is destroyed first.
        window.reset();
        auto& dialog = makeDialog(url);
        dialog.refresh();
        waitForCalls(dialog);
        EXPECT_EQ(dialog.getStatusText(), CExportDlg::kUnreachable);
    }
}

TEST_F(PlayerPlugins, CallsRunInOrderAndButtonsWaitForThem)
{
    storeIds("abcd");
    service.addPlayer("abcd", { "V", "P" });
    auto& dialog = makeDialog(service.url());
    dialog.refresh();
    waitForCalls(dialog);
    dialog.getTable().selectRow(0);
    ASSERT_TRUE(dialog.getRemoveButton().isEnabled());

    // A slow first listing and a fast second one: the second is sent only
    // after the first was answered, so the older can never overwrite the newer.
    std::atomic<int> answered { 0 };
    // The handler runs off the test thread, so the counter is atomic. The first reply gets 1500
    // and the second 0, so the first listing answers later.
    service.answer = [&](const juce::var&) {
        const int n = answered++;
        juce::String body = R"({"ret": 0, "status": [{"id": "abcd", "status": ")" + juce::String(n == 0 ? "old" : "new")
                            + R"("}]})";
        return Response { 200, body, "application/json", n == 0 ? 1500 : 0 };
    };
    dialog.refresh();
    // While a call is pending, Add and Remove stay disabled.
    EXPECT_FALSE(dialog.getAddButton().isEnabled());
    EXPECT_FALSE(dialog.getRemoveButton().isEnabled());
    dialog.refresh();
    waitForCalls(dialog, 2);
    // new in the last row shows that the slow old reply did not overwrite the fast one.
    EXPECT_EQ(dialog.getRows()[0]["status"].toString(), "new");
    EXPECT_TRUE(dialog.getAddButton().isEnabled());
}

TEST_F(PlayerPlugins, QuittingDoesNotWaitForASlowService)
{
    service.answer = [](const juce::var&) { return Response { 200, R"({"ret": 0})", "application/json", 30000 }; };
    auto& dialog = makeDialog(service.url());
    dialog.refresh();
    // Waits until the request has arrived, so the call is really in flight when the window closes.
    ASSERT_TRUE(waitUntil([&] { return !service.http().requests().empty(); }, 5000));
    const auto started = juce::Time::getMillisecondCounter();
    window.reset();
    // Closing must return within 3 s even though the reply is held for the 30000 value.
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 3000u);
}

TEST(PlayerRequestForm, FieldsTakeOnlyAllowedCharacters)
{
    auto names = playerrequestform::createNamesForm();
    EXPECT_EQ(names->getName(), "Request Custom Player");
    auto* vendor = names->getTextEditor(playerrequestform::kVendorField);
    ASSERT_NE(vendor, nullptr);
    ASSERT_NE(names->getTextEditor(playerrequestform::kPlayerField), nullptr);
    vendor->insertTextAtCaret("Orvel/Inc. <&> \"Sound\"_-");
    // The slash, angle brackets and quotes are dropped, while letters, the dot, the ampersand,
    // spaces, underscore and hyphen are kept.
    EXPECT_EQ(vendor->getText(), "OrvelInc. & Sound_-");
    vendor->setText({});
    vendor->insertTextAtCaret(juce::String::repeatedString("a", 70));
    // 70 characters are cut to 64.
    EXPECT_EQ(vendor->getText().length(), 64);

    auto idForm = playerrequestform::createIdForm("A", "B");
    EXPECT_EQ(idForm->getName(), "");
    auto* id = idForm->getTextEditor(playerrequestform::kIdField);
    ASSERT_NE(id, nullptr);
    // The id field starts with the value that makePluginId gives for the same names.
    EXPECT_EQ(id->getText(), "11I5");
    id->moveCaretToEnd();
    id->insertTextAtCaret("x");
    EXPECT_EQ(id->getText(), "11I5"); // refuses a fifth character
    id->setText({});
    id->insertTextAtCaret("a/b:c(d");
    // The slash and colon are dropped, giving abc(d, and the four-character limit then refuses the
    // d.
    EXPECT_EQ(id->getText(), "abc(");
}

TEST(PlayerPluginsCommand, OpensTheWindowAndListsTheBuilds)
{
    if (!guiAvailable())
        GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    FreshSettings fresh;
    FakeBuildService service;
    // ScopedEnv points the service variable at the fake service, so the editor's dialog calls it.
    ScopedEnv serviceUrl(webaddresses::kServiceVariable, service.url());
    CMainComponent editor;
    ASSERT_TRUE(editor.isCommandAvailable(commands::generatePlugin));
    auto& window = editor.getPluginWindow();
    EXPECT_FALSE(window.isVisible());
    // Hidden, it has no native window that a click elsewhere could bring up.
    EXPECT_FALSE(window.isOnDesktop());
    EXPECT_EQ(window.getName(), "Player Plugins");

    // Performing the command shows the window and starts one get listing. Its completion is
    // awaited through onCallFinished.
    editor.performCommand(commands::generatePlugin);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isShowing());
    EXPECT_EQ(window.getContentComponent()->getWidth(), 600);
    int finished = 0;
    editor.getExportDlg().onCallFinished = [&] { ++finished; };
    EXPECT_TRUE(waitUntil([&] { return finished == 1; }, 15000));
    ASSERT_EQ(service.calls().size(), 1u);
    EXPECT_EQ(service.calls()[0]["method"].toString(), "get");
    EXPECT_EQ(editor.getExportDlg().getStatusText(), "");

    // Closing hides the window and takes it off the desktop again.
    window.closeButtonPressed();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isOnDesktop());
}

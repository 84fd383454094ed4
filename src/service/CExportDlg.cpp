/*
 * Shows the player-build dialog: the ids kept in the settings are sent in a listing call, and the
 * service's array of row objects fills the table the TableListBoxModel overrides read from. Every
 * call goes through send, which counts running calls, posts to the HttpWorker, and on the message
 * thread runs the matching handler (listed, added or removed) and then finishCall; that count
 * decides which buttons are enabled. Adding and removing change pluginIds only after the service
 * succeeds, store them back in the settings and then refresh the listing.
 */
#include "service/CExportDlg.h"

#include "app/AppInfo.h"
#include "app/MessageBoxes.h"
#include "service/BuildServiceProtocol.h"
#include "service/PluginId.h"
#include "service/WebAddresses.h"
#include "service/WebBrowser.h"

namespace
{
constexpr int kMargin = 10;
constexpr int kIntroHeight = 120;
constexpr int kStatusHeight = 25;
constexpr int kTableHeightReserve = 220;
constexpr int kButtonRowFromBottom = 30;
constexpr int kSmallButtonSize = 20;
constexpr int kDownloadButtonWidth = 150;
constexpr int kRefreshButtonWidth = 70;
constexpr int kRefreshFromRight = 80;
constexpr juce::uint32 kSelectedRowColour = 0xff808080;

const char* const kIntroText =
    "You can request player with custom names here. It will take some time to be ready as they are being built on "
    "servers. \nUnder normal conditions, in 30 minutes both mac and windows player should be ready to download. You "
    "can check back or click the refresh button for updates."
    "\nAfter you download the players, you can put your qve files in a folder next to the players named as "
    "[playername.instruments]."
    "\nThe players on mac are 64bit universal (intel & apple) including AU, VST2 and VST3. On windows, they are 64bit "
    "intel for VST2 and VST3.";

// One table column: its header id, title, starting width, and the row-object property its cells
// show and are sorted by.
struct ColumnSpec
{
    int id;
    const char* title;
    int width;
    const char* property;
};

// cellText and sortOrderChanged find a column here by its header id.
constexpr ColumnSpec kColumns[] = {
    { CExportDlg::idColumn, "ID", 100, "id" },
    { CExportDlg::vendorColumn, "VendorName", 150, "vendor" },
    { CExportDlg::playerColumn, "PluginName", 150, "player" },
    { CExportDlg::statusColumn, "Status", 100, "status" },
    { CExportDlg::versionColumn, "Version", 80, "version" },
};
} // namespace

CExportDlg::CExportDlg(juce::PropertiesFile& settingsFile, const juce::String& url)
    : settings(settingsFile), serviceUrl(url)
{
    // Splitting on whitespace with double quotes as quote characters reads both the
    // newline-separated form storePluginIds writes and quoted ids; e.g. "AB12" CD34 gives "AB12"
    // and CD34, and unquoted then strips the quotes.
    pluginIds.addTokens(settings.getValue(kSettingsKey), " \n\r\t", "\"");
    pluginIds.removeEmptyStrings();
    for (auto& id : pluginIds)
        id = id.unquoted();

    intro.setMultiLine(true);
    intro.setReadOnly(true);
    intro.setCaretVisible(false);
    intro.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    intro.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    intro.setText(kIntroText, false);
    addAndMakeVisible(intro);
    addAndMakeVisible(statusLabel);

    constexpr int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                          | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::sortable
                          | juce::TableHeaderComponent::appearsOnColumnMenu;
    for (const auto& c : kColumns)
        table.getHeader().addColumn(c.title, c.id, c.width, 30, -1, flags);
    addAndMakeVisible(table);

    for (auto* b : { &addButton, &removeButton, &macButton, &winButton, &refreshButton })
    {
        b->addListener(this);
        addAndMakeVisible(b);
    }
    // Rows are empty before any listing, so of the buttons updateButtons sets, only "+" starts
    // enabled; Refresh is never disabled by it.
    updateButtons();
    setSize(600, 500);
}

CExportDlg::~CExportDlg()
{
    // Detaches the model before the members are destroyed, so the table no longer calls back into
    // this dialog.
    table.setModel(nullptr);
}

// --- Calls ---

void CExportDlg::send(const juce::String& body, std::function<void(const HttpReply&)> handle)
{
    // The count rises before posting, so "+" and "-" are disabled at once; finishCall lowers it
    // after the handler has run.
    ++callsRunning;
    updateButtons();
    // A reply arriving after the dialog is deleted is dropped here, since the handlers capture the
    // raw this.
    juce::Component::SafePointer<CExportDlg> self(this);
    worker.post(buildservice::makeCall(serviceUrl, body), [self, handle = std::move(handle)](const HttpReply& reply) {
        if (self == nullptr)
            return;
        handle(reply);
        self->finishCall();
    });
}

void CExportDlg::finishCall()
{
    // jmax keeps the count from going below zero.
    callsRunning = juce::jmax(0, callsRunning - 1);
    updateButtons();
    // After a successful add or remove the handler has already started a refresh, so the count is
    // back above zero when this fires.
    if (onCallFinished)
        onCallFinished();
}

void CExportDlg::refresh()
{
    statusLabel.setText("checking...", juce::dontSendNotification);
    // The current ids are sent even when there are none; listed replaces the rows from the reply.
    send(buildservice::listBody(pluginIds), [this](const HttpReply& reply) { listed(reply); });
}

void CExportDlg::listed(const HttpReply& http)
{
    const auto reply = buildservice::parseReply(http);
    using Kind = buildservice::Reply::Kind;
    // Unreachable shows the fixed text; unreadable shows the parser's message with the HTTP
    // status.
    if (reply.kind == Kind::unreachable || reply.kind == Kind::unreadable)
    {
        // The last good listing stays.
        statusLabel.setText(reply.kind == Kind::unreachable ? kUnreachable : reply.message,
                            juce::dontSendNotification);
        return;
    }
    // A failed reply empties the table as well as showing its message; only a success refills it,
    // keeping just the entries of the "status" array that are objects.
    rows.clear();
    if (reply.kind == Kind::succeeded)
    {
        if (const auto* list = reply.json["status"].getArray())
            for (const auto& row : *list)
                if (row.isObject())
                    rows.add(row);
        statusLabel.setText({}, juce::dontSendNotification);
    }
    else
    {
        statusLabel.setText(reply.message, juce::dontSendNotification);
    }
    // Row indices change with new content, so the selection is cleared.
    table.deselectAllRows();
    // A new listing keeps the order the user sorted by.
    table.getHeader().reSortTable();
    table.updateContent();
    table.repaint();
    updateButtons();
}

void CExportDlg::requestPlayer(const playerrequestform::Request& request)
{
    // Checked again because requestPlayer can be called directly, without onAddClicked's check.
    if (pluginIds.size() >= kMaxPlayers)
    {
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, "Limit", "Remove some before requesting a new one");
        return;
    }
    if (request.vendor.isEmpty() || request.player.isEmpty() || !pluginid::isValid(request.id))
    {
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, "Error",
                                "Make sure all fields are filled, unique ID should have 4 characters");
        return;
    }
    statusLabel.setText("Adding...", juce::dontSendNotification);
    // The vendor id is derived from the vendor name alone, while the id sent is the one the user
    // confirmed.
    const auto body = buildservice::addBody(request.id, request.vendor, request.player,
                                            pluginid::makePluginId(request.vendor, {}), appinfo::kEditorVersion);
    send(body, [this](const HttpReply& reply) { added(reply); });
}

void CExportDlg::added(const HttpReply& http)
{
    const auto reply = buildservice::parseReply(http);
    using Kind = buildservice::Reply::Kind;
    // An unreadable reply falls through with its parser message and is shown in both the label and
    // a message box.
    if (reply.kind == Kind::unreachable)
    {
        statusLabel.setText(kUnreachable, juce::dontSendNotification);
        return;
    }
    auto failure = reply.message;
    if (reply.kind == Kind::succeeded)
    {
        // The id kept is the one the service returned, checked with the same rule as the request;
        // addIfNotAlreadyThere prevents duplicates.
        const auto id = reply.json["id"];
        if (id.isString() && pluginid::isValid(id.toString()))
        {
            pluginIds.addIfNotAlreadyThere(id.toString());
            storePluginIds();
            refresh();
            // Set after refresh wrote "checking...", so this text stays until the listing reply
            // replaces or clears it.
            statusLabel.setText("check back later to download", juce::dontSendNotification);
            return;
        }
        failure = "The player build service returned an invalid player id.";
    }
    statusLabel.setText(failure, juce::dontSendNotification);
    messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, "Failed to request player", failure);
}

void CExportDlg::removePlayer(int row)
{
    // An out-of-range row sends no call.
    if (!juce::isPositiveAndBelow(row, rows.size()))
        return;
    const auto id = rows.getReference(row)["id"].toString();
    statusLabel.setText("Removing...", juce::dontSendNotification);
    // The id is captured by value because a listing may replace the rows before this reply
    // arrives.
    send(buildservice::removeBody(id), [this, id](const HttpReply& reply) { removed(reply, id); });
}

void CExportDlg::removed(const HttpReply& http, const juce::String& id)
{
    const auto reply = buildservice::parseReply(http);
    using Kind = buildservice::Reply::Kind;
    if (reply.kind == Kind::unreachable)
    {
        statusLabel.setText(kUnreachable, juce::dontSendNotification);
        return;
    }
    if (reply.kind == Kind::succeeded)
    {
        // By id, not by row: the listing's order need not be the stored order.
        pluginIds.removeString(id);
        storePluginIds();
        refresh();
        statusLabel.setText("removed", juce::dontSendNotification);
        return;
    }
    statusLabel.setText(reply.message, juce::dontSendNotification);
    messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, "Failed to remove player", reply.message);
}

void CExportDlg::storePluginIds()
{
    // One id per line, which the constructor's whitespace split reads back.
    settings.setValue(kSettingsKey, pluginIds.joinIntoString("\n"));
    settings.saveIfNeeded();
}

// --- Buttons ---

void CExportDlg::buttonClicked(juce::Button* button)
{
    // The download buttons open the link held in the selected row's "mac" or "win" property.
    if (button == &addButton)
        onAddClicked();
    else if (button == &removeButton)
        onRemoveClicked();
    else if (button == &macButton)
        openDownload("mac");
    else if (button == &winButton)
        openDownload("win");
    else if (button == &refreshButton)
        refresh();
}

void CExportDlg::onAddClicked()
{
    // Ignored while any call runs, even if the button were still enabled.
    if (isCallRunning())
        return;
    if (pluginIds.size() >= kMaxPlayers)
    {
        messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, "Limit", "Remove some before requesting a new one");
        return;
    }
    // An unset askForRequest counts as a cancel, and a cancelled form does nothing.
    if (const auto request = askForRequest ? askForRequest() : std::nullopt)
        requestPlayer(*request);
}

void CExportDlg::onRemoveClicked()
{
    const int row = table.getSelectedRow();
    if (isCallRunning() || !juce::isPositiveAndBelow(row, rows.size()))
        return;
    // Any answer other than 0, the "OK" button, leaves the player in place.
    if (messageboxes::ask(juce::MessageBoxIconType::NoIcon, "Confirm", "Are you sure to remove selected player?",
                          { "OK", "Cancel" })
        != 0)
        return;
    removePlayer(row);
}

void CExportDlg::openDownload(const char* property)
{
    const int row = table.getSelectedRow();
    if (!juce::isPositiveAndBelow(row, rows.size()))
        return;
    const auto link = rows.getReference(row)[property].toString();
    // The link comes from the service: only a secure web address is opened.
    if (!webaddresses::isHttps(link))
    {
        statusLabel.setText("The download link is not a secure (https) address.", juce::dontSendNotification);
        return;
    }
    if (!webbrowser::open(link))
        statusLabel.setText("No web browser could be started.", juce::dontSendNotification);
}

void CExportDlg::updateButtons()
{
    // Add needs only no running call; the download buttons ignore running calls and need only a
    // selected row whose link text is not empty.
    const bool idle = callsRunning == 0;
    const int row = table.getSelectedRow();
    const bool hasRow = juce::isPositiveAndBelow(row, rows.size());
    addButton.setEnabled(idle);
    removeButton.setEnabled(idle && hasRow);
    macButton.setEnabled(hasRow && rows.getReference(row)["mac"].toString().isNotEmpty());
    winButton.setEnabled(hasRow && rows.getReference(row)["win"].toString().isNotEmpty());
}

// --- Table ---

int CExportDlg::getNumRows()
{
    return rows.size();
}

juce::String CExportDlg::cellText(int row, int columnId) const
{
    // A repaint that reaches past the rows after they shrank gets empty text.
    if (!juce::isPositiveAndBelow(row, rows.size()))
        return {};
    for (const auto& c : kColumns)
        if (c.id == columnId)
            return rows.getReference(row)[c.property].toString();
    return {};
}

void CExportDlg::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll(juce::Colour(kSelectedRowColour));
}

void CExportDlg::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour(getLookAndFeel().findColour(juce::ListBox::textColourId));
    g.drawText(cellText(row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void CExportDlg::selectedRowsChanged(int)
{
    updateButtons();
}

void CExportDlg::backgroundClicked(const juce::MouseEvent&)
{
    table.deselectAllRows();
}

void CExportDlg::sortOrderChanged(int columnId, bool isForwards)
{
    const char* property = nullptr;
    for (const auto& c : kColumns)
        if (c.id == columnId)
            property = c.property;
    if (property == nullptr)
        return;
    // stable_sort keeps rows with equal values in their previous order; compareNatural orders
    // embedded numbers by value, so "v2" sorts before "v10". A missing property compares as an
    // empty string.
    std::stable_sort(rows.begin(), rows.end(), [&](const juce::var& a, const juce::var& b) {
        const int order = a[property].toString().compareNatural(b[property].toString());
        return isForwards ? order < 0 : order > 0;
    });
    // The selected index would now point to another row, so it is dropped.
    table.deselectAllRows();
    table.updateContent();
    table.repaint();
}

void CExportDlg::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    intro.setBounds(kMargin, kMargin, w - 2 * kMargin, kIntroHeight);
    statusLabel.setBounds(kMargin, intro.getBottom() + kMargin, w - 2 * kMargin, kStatusHeight);
    // The table's height is the window height minus a fixed reserve: at the default 600×500 the
    // table runs from y 175 to 455, above the button row at y 470.
    table.setBounds(kMargin, statusLabel.getBottom() + kMargin, w - 2 * kMargin, h - kTableHeightReserve);
    const int y = h - kButtonRowFromBottom;
    addButton.setBounds(kMargin, y, kSmallButtonSize, kSmallButtonSize);
    removeButton.setBounds(addButton.getRight() + kMargin, y, kSmallButtonSize, kSmallButtonSize);
    macButton.setBounds(removeButton.getRight() + kMargin, y, kDownloadButtonWidth, kSmallButtonSize);
    winButton.setBounds(macButton.getRight() + kMargin, y, kDownloadButtonWidth, kSmallButtonSize);
    // Right-aligned: 80 from the right edge and 70 wide, which leaves a 10-pixel margin.
    refreshButton.setBounds(w - kRefreshFromRight, y, kRefreshButtonWidth, kSmallButtonSize);
}

#pragma once

#include "service/HttpWorker.h"
#include "service/PlayerRequestForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// "Player Plugins": lists the custom player builds this user requested from
// the build service, requests new ones, removes them and opens their
// downloads. Calls run one at a time, in order, on one worker; "+" and "-"
// wait while one runs. The requested ids live in the settings ("pluginIDs").
class CExportDlg : public juce::Component,
                   public juce::TableListBoxModel,
                   public juce::Button::Listener
{
public:
    static constexpr int kMaxPlayers = 5;
    inline static const juce::String kSettingsKey = "pluginIDs";
    inline static const juce::String kUnreachable = "Unable to reach the player build service.";

    enum Column
    {
        idColumn = 1,
        vendorColumn,
        playerColumn,
        statusColumn,
        versionColumn
    };

    CExportDlg(juce::PropertiesFile& settings, const juce::String& serviceUrl);
    ~CExportDlg() override;

    // Message thread: "checking..." and a listing call.
    void refresh();

    // The "+" flow without the forms (they are asked first by the button).
    void requestPlayer(const playerrequestform::Request& request);
    // The "-" flow for a row, after the confirmation.
    void removePlayer(int row);

    // The forms the "+" button shows; tests put their own answers here.
    std::function<std::optional<playerrequestform::Request>()> askForRequest = playerrequestform::ask;

    // --- State (tests and the shell) ---
    const juce::StringArray& getPluginIds() const { return pluginIds; }
    const juce::Array<juce::var>& getRows() const { return rows; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    bool isCallRunning() const { return callsRunning > 0; }
    juce::TableListBox& getTable() { return table; }
    juce::TextButton& getAddButton() { return addButton; }
    juce::TextButton& getRemoveButton() { return removeButton; }
    juce::TextButton& getMacButton() { return macButton; }
    juce::TextButton& getWinButton() { return winButton; }
    juce::TextButton& getRefreshButton() { return refreshButton; }
    // Called whenever a call's reply has been handled (tests wait for it).
    std::function<void()> onCallFinished;

    // --- TableListBoxModel ---
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void sortOrderChanged(int columnId, bool isForwards) override;

    void buttonClicked(juce::Button* button) override;
    void resized() override;

private:
    void onAddClicked();
    void onRemoveClicked();
    void openDownload(const char* property);
    void send(const juce::String& body, std::function<void(const HttpReply&)> handle);
    void finishCall();
    void updateButtons();
    void storePluginIds();
    juce::String cellText(int row, int columnId) const;

    void listed(const HttpReply& reply);
    void added(const HttpReply& reply);
    void removed(const HttpReply& reply, const juce::String& id);

    juce::PropertiesFile& settings;
    juce::String serviceUrl;
    juce::StringArray pluginIds;
    juce::Array<juce::var> rows;
    int callsRunning = 0;

    juce::TextEditor intro;
    juce::Label statusLabel;
    juce::TableListBox table { {}, this };
    juce::TextButton addButton { "+" };
    juce::TextButton removeButton { "-" };
    juce::TextButton macButton { "Download Mac Players" };
    juce::TextButton winButton { "Download Windows Players" };
    juce::TextButton refreshButton { "Refresh" };

    // Last: deleted first, so no reply reaches a half-deleted dialog.
    HttpWorker worker { "Pool" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CExportDlg)
};

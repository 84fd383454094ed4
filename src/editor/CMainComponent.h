#pragma once

#include "app/CLoadingComponent.h"
#include "editor/CKeyboard.h"
#include "editor/CMapping.h"
#include "editor/CSampleMapping.h"
#include "editor/CTableModel.h"
#include "editor/CTabbar.h"
#include "editor/CUIListener.h"
#include "editor/CEngineNotices.h"
#include "editor/UndoHistory.h"
#include "model/FileJob.h"
#include "editor/CAudioCallbackProbe.h"
#include "editor/CCpuLoadLabel.h"
#include "model/MInstrument.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <memory>

class CDialogWindow;
class CExportDlg;
class CGUIEditor;
struct DesignEdit;
class CPrefWindow;
class CTask;
class UpdateChecker;

// The main window's content: owns the instrument, the settings, the audio
// device manager and the keyboard state, and is the bridge between the
// framework's audio and MIDI devices and the engine.
class CMainComponent : public juce::Component,
                       public juce::AudioIODeviceCallback,
                       public juce::MidiInputCallback,
                       public juce::MidiKeyboardState::Listener,
                       public CUIListener,
                       public QVEDelegate
{
public:
    // Sections of the property panel whose openness the settings keep.
    static constexpr int kPanelSections = 3;
    // The property panel's sections, in order; the last two need a current group.
    static constexpr const char* kSectionTitles[] = { "Instrument Properties", "Effects", "Group Properties",
                                                      "Sample Properties" };
    static constexpr int kSectionCount = 4;

    CMainComponent();
    ~CMainComponent() override;

    // --- Commands (message thread) ---
    // Carries out a command of the command table; true for every id.
    bool performCommand(int commandId);
    // Whether the command can run in this build; the others are shown disabled.
    bool isCommandAvailable(int commandId) const;

    // --- Document ---
    // "Untitled - Orvel Sampler Editor" without a file, else the file's name
    // without folder and extension, " - " and the product name.
    static juce::String documentTitle(const juce::String& documentPath);
    void updateTitle();
    const juce::String& getDocumentPath() const { return documentPath; }
    bool isModified() const { return modified; }

    // --- Documents (CMainComponentDocuments.cpp; message thread) ---
    // How the unsaved-changes question was answered.
    enum class SaveAnswer
    {
        proceed,   // nothing to save, or "No": the caller goes on and drops the changes
        saving,    // "Yes": a save started; the caller stops
        cancelled, // "Cancel", or the save could not start: the caller stops
    };
    SaveAnswer askToSave(bool quitAfter);
    void newDocument();
    // An empty path asks for the project with a file chooser. False when no job started.
    bool open(const juce::String& path);
    // A recent-file command: opens the path its menu item was built with.
    void openRecentFile(const juce::String& path);
    bool saveDocument(bool asNew);
    bool exportInstrument();
    bool importExsFile();
    // SFZ (CMainComponentSfz.cpp): append an SFZ file's regions, or write the
    // instrument as an SFZ file; what does not carry over is shown afterwards.
    bool importSfzFile();
    bool exportSfzFile();
    // The window with the last SFZ report; null before the first one.
    CDialogWindow* getSfzReportWindow() { return sfzReportWindow.get(); }
    // Asked before the application quits: true when it may quit now. Otherwise
    // it stays open, or asks the application again once a job has ended.
    bool prepareToQuit();
    void showLoading();
    // The end of a job, on the message thread.
    void jobFinished(const FileJob::Outcome& outcome);
    bool isJobRunning() const;
    CTask& getJob() { return *job; }
    // The answer to the engine's request for a missing sample: the file's new
    // path, or empty when it was not found.
    juce::String locateMissingSample(const juce::String& path);
    // A change that does not come from a view (commands, imports).
    void markModified() { modified = true; }
    // Refreshes every view after the instrument changed as a whole (New, a job's end).
    void refreshWorkspace();
    // Refreshes what shows which groups are selected (posted by the engine).
    void refreshAfterGroupSelection();
    // Set by the window: the recent files or the commands' availability changed.
    std::function<void()> onCommandsChanged;

    // QVEDelegate: the job thread reports progress and asks for missing
    // samples; group selection may be reported from any thread.
    bool loadingSample(float progress, const char* groupName, const char* samplePath) override;
    void savingSample(float progress, const char* groupName, const char* samplePath) override;
    void groupSelectionChanged() override;
    void locateSample(const char* path, char* replacement) override;
    void parametersChanged() override;

    // --- Settings ---
    juce::PropertiesFile& getSettings() { return *settings; }
    juce::String getWindowState() const;
    // The main window hands over its state before it deletes this component.
    void storeWindowState(const juce::String& state);
    // The recent documents in the settings that still exist, newest first.
    juce::StringArray existingRecentFiles() const;
    const juce::RecentlyOpenedFilesList& getRecentFiles() const { return recentFiles; }
    // Puts the document at the front of the recent list (at most three) and
    // into the settings at once, so the recent-file commands read it.
    void addRecentFile(const juce::String& path);
    bool isMapViewVisible() const { return mapViewVisible; }
    void toggleMapView();
    bool isPanelSectionOpen(int index) const;
    void setPanelSectionOpen(int index, bool open);

    // --- Audio and MIDI ---
    MInstrument& getInstrument() { return instrument; }
    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }
    CPrefWindow& getPrefWindow() { return *prefWindow; }
    CDialogWindow& getPluginWindow() { return *pluginWindow; }
    CExportDlg& getExportDlg() { return *exportDlg; }
    CDialogWindow& getGuiEditorWindow() { return *guiEditorWindow; }
    // The player design: its layout goes into the instrument before every
    // save or export (writeLayoutToInstrument) and is read again after every
    // open or new (reloadFromInstrument).
    CGUIEditor& getGuiEditor() { return *guiEditor; }
    UpdateChecker& getUpdateChecker() { return *updateChecker; }
    CLoadingComponent& getLoadingOverlay() { return loadingOverlay; }
    // The error the device manager gave at start (empty when a device opened).
    const juce::String& getAudioStartError() const { return audioStartError; }
    const CAudioCallbackProbe& getCallbackProbe() const { return callbackProbe; }
    CAudioCallbackProbe& getCallbackProbe() { return callbackProbe; }
    const CCpuLoadLabel& getCpuLoadLabel() const { return cpuLoadLabel; }

    // Audio thread.
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // MIDI thread.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

    // Any thread that changes the keyboard state.
    void handleNoteOn(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    // --- Workspace (message thread) ---
    // The view operations; each applies the recomputation its edit needs and
    // refreshes the other views. While a file job runs they change nothing.
    void addSamples(int note, const juce::StringArray& files) override;
    void deleteSample(SampleZone* zone, bool confirm) override;
    void removeGroup(SampleGroup* group) override;
    void shiftGroup(SampleGroup* group, bool forward) override;
    void toggleGroupSelection(SampleGroup* group) override;
    void namesChanged() override;
    void groupChanged() override;
    void selectionChanged(bool fromTable) override;
    void zonesEdited(bool rangesChanged) override;
    void parametersEdited(bool groupLevel) override;
    void reloadSelection() override;

    // Builds the sheets anew for the current records, keeping each section
    // open or closed and the scroll position as the user left them.
    void rebuildPropertySheets();
    // Every row re-reads its value (the records changed, not which ones).
    void refreshPropertyValues();
    // After the group selection changed (a notice, possibly from the audio
    // thread, handled here on the message thread): tab colours and the rows'
    // values, without rebuilding the panel under a drag or while typing.
    void refreshGroupSelection();
    // Every view anew after the instrument changed as a whole (new, open,
    // import): tabs, sheets, table, map, keyboard and title. Not an edit.
    void refreshAllViews();
    // The "Add Group" command: a new group, its tab current.
    void addGroup();
    bool refusesEdits() const { return instrument.busy.load(); }

    // --- Undo (CMainComponentUndo.cpp) ---
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // "Undo Move Zone" for the undo command, "Redo Gain" for redo; empty for
    // other commands (they keep their table name).
    juce::String undoCommandName(int commandId) const;
    UndoHistory& getUndoHistory() { return undoHistory; }

    CTabbar& getTabBar() { return tabBar; }
    CKeyboard& getKeyboard() { return keyboard; }
    CMapping& getMapView() { return mapView; }
    juce::TableListBox& getTable() { return table; }
    CTableModel& getTableModel() { return tableModel; }
    CSampleMapping& getArrangePanel() { return arrangePanel; }
    juce::PropertyPanel& getPropertyPanel() { return propertyPanel; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // Makes what the views just changed an undo step and lets `modified`
    // follow the history.
    // gesture: see UndoHistory::record; by default the map's drag in progress.
    void recordEdit();
    void recordEdit(int gesture);
    void recordDesignEdit(const layout::PlayerDesign& before, const layout::PlayerDesign& after,
                          const DesignEdit& edit);
    void refreshAfterUndo();
    void captureSectionOpenness();
    void requestSheetRebuild();
    juce::Array<juce::PropertyComponent*> sheetRows(int section);

    juce::String openAudioDevice();
    void writeSettings();
    void togglePreferences();
    void showAbout();
    void openManual();
    void showPluginWindow();
    void showGuiEditor();
    void checkForUpdates();
    void renderThroughScratch(float* const* outputs, int numOutputs, int numSamples) noexcept;

    // Documents (CMainComponentDocuments.cpp).
    void startDocuments();
    void stopDocuments();
    static bool isDocumentCommand(int commandId);
    bool isDocumentCommandAvailable(int commandId) const;
    void performDocumentCommand(int commandId);
    bool startJob(FileJob::Kind kind, const juce::String& path, bool allowPartial = false);
    void sfzJobFinished(const FileJob::Outcome& outcome, bool mayStartAnother);
    void showSfzReport(const juce::String& title, const juce::String& text);
    void becomeNewDocument();
    void commandsChanged();
    juce::File chooseFileToSave(const juce::String& title, const char* folderKey, const juce::String& extension);

    // The "Sample Mapping" panel, reused so its values carry over between imports.
    CSampleMapping arrangePanel;
    MInstrument instrument;
    juce::TooltipWindow tooltipWindow { this };
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::File audioSettingsFile;
    juce::RecentlyOpenedFilesList recentFiles;
    bool mapViewVisible = true;
    // Openness of every section by title order, kept while a section is absent.
    std::array<bool, kSectionCount> sectionOpen { true, true, true, true };
    bool sheetRebuildPending = false;

    juce::MidiKeyboardState keyboardState;
    // Declared after the instrument: destroyed first, so the device stops
    // before the instrument goes.
    juce::AudioDeviceManager deviceManager;
    juce::String audioStartError;
    // A stereo pair for devices with fewer than two outputs (sized at device start).
    juce::AudioBuffer<float> scratch;
    CAudioCallbackProbe callbackProbe;
    CCpuLoadLabel cpuLoadLabel { deviceManager };

    std::unique_ptr<CPrefWindow> prefWindow;
    std::unique_ptr<CDialogWindow> pluginWindow;
    std::unique_ptr<CDialogWindow> sfzReportWindow;
    CExportDlg* exportDlg = nullptr; // owned by pluginWindow
    std::unique_ptr<CDialogWindow> guiEditorWindow;
    CGUIEditor* guiEditor = nullptr; // owned by guiEditorWindow
    std::unique_ptr<UpdateChecker> updateChecker;

    // Views, each with the instrument and this component as its listener.
    CMapping mapView { &instrument, this };
    CKeyboard keyboard { keyboardState, &instrument, this };
    juce::PropertyPanel propertyPanel;
    // Declared before the table, which refers to it until it goes.
    CTableModel tableModel { &instrument, this };
    juce::TableListBox table;
    CTabbar tabBar { &instrument, this };
    CLoadingComponent loadingOverlay;

    // Declared after the instrument, whose records it shadows.
    UndoHistory undoHistory { instrument };
    // Deletions of selected zones in one run (until the sheets are rebuilt)
    // make one step: negative, apart from the map's press numbers.
    int deletionRun = 0;

    juce::String documentPath;
    bool modified = false;
    // The user agreed to save while quitting: quit once that save succeeded.
    bool quitAfterSave = false;
    // Quit was asked while a job ran: ask again when it has ended.
    bool quitWhenJobEnds = false;
    // Declared after the instrument and the overlay it reports to: stopped first.
    std::unique_ptr<CTask> job;
    CEngineNotices engineNotices { [this] { refreshAfterGroupSelection(); },
                                   [this] {
                                       return (instrument.takePendingNotices()
                                               & MInstrument::kNoticeGroupSelectionChanged) != 0;
                                   } };
};

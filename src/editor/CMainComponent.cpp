#include "editor/CMainComponent.h"

#include "app/AppInfo.h"
#include "app/AppSettings.h"
#include "app/CDialogWindow.h"
#include "app/CPrefWindow.h"
#include "app/CTask.h"
#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "app/UpdateChecker.h"
#include "player/editor/CGUIEditor.h"
#include "service/CExportDlg.h"
#include "service/WebAddresses.h"
#include "service/WebBrowser.h"

CMainComponent::CMainComponent()
{
    // Flush denormals on the thread that builds the editor (the message
    // thread); the audio callback sets its own thread's bits per block.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport(true);

    settings = appsettings::openAppSettings();
    audioSettingsFile = appsettings::audioSettingsFile();
    recentFiles.setMaxNumberOfItems(commands::kMaxRecentFiles);
    recentFiles.restoreFromString(settings->getValue(appsettings::kRecentFiles));
    mapViewVisible = settings->getBoolValue(appsettings::kMapView, true);
    for (int i = 0; i < kPanelSections; ++i)
        sectionOpen[(size_t) i] = settings->getBoolValue(appsettings::panelSectionKey(i), true);

    audioStartError = openAudioDevice();
    keyboardState.addListener(this);
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, this);
    if (audioStartError.isNotEmpty())
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName, audioStartError);

    prefWindow = std::make_unique<CPrefWindow>(deviceManager);
    exportDlg = new CExportDlg(*settings, webaddresses::serviceUrl());
    pluginWindow = std::make_unique<CDialogWindow>("Player Plugins", exportDlg, 600, 500);
    updateChecker = std::make_unique<UpdateChecker>();
    guiEditor = new CGUIEditor(&instrument);
    guiEditor->onDesignEdited = [this](const layout::PlayerDesign& before, const layout::PlayerDesign& after,
                                       const DesignEdit& edit) { recordDesignEdit(before, after, edit); };
    undoHistory.setDesignRestorer([this](const layout::PlayerDesign& design) { guiEditor->restoreDesign(design); });
    guiEditorWindow = std::make_unique<CDialogWindow>("Player GUI Editor", guiEditor);

    addChildComponent(mapView);
    mapView.setVisible(mapViewVisible);
    addAndMakeVisible(keyboard);
    addAndMakeVisible(propertyPanel);
    tableModel.attach(table);
    addChildComponent(table);
    table.setVisible(!mapViewVisible);
    addAndMakeVisible(tabBar);
    rebuildPropertySheets();

    addAndMakeVisible(cpuLoadLabel);
    // Covers everything, the toolbar the window adds later included.
    loadingOverlay.setAlwaysOnTop(true);
    addChildComponent(loadingOverlay);
    startDocuments();
    updateTitle();
}

CMainComponent::~CMainComponent()
{
    stopDocuments();
    deviceManager.removeMidiInputDeviceCallback({}, this);
    deviceManager.removeAudioCallback(this);
    keyboardState.removeListener(this);
    // Cancels any call still waiting for a server.
    updateChecker.reset();
    pluginWindow.reset();
    guiEditorWindow.reset();
    prefWindow.reset();
    writeSettings();
    deviceManager.closeAudioDevice();
    // No thread reports to this component any more.
    instrument.setDelegate(nullptr);
}

juce::String CMainComponent::openAudioDevice()
{
    auto saved = juce::parseXML(audioSettingsFile);
    if (saved != nullptr && !saved->hasTagName("DEVICESETUP"))
        saved.reset();

    auto error = deviceManager.initialise(0, 2, saved.get(), true);
    // With no device anywhere no type is current, and the preferences would
    // show an empty type and no device row; offer the first type instead.
    if (deviceManager.getCurrentAudioDeviceType().isEmpty())
        if (const auto& types = deviceManager.getAvailableDeviceTypes(); !types.isEmpty())
            deviceManager.setCurrentAudioDeviceType(types.getFirst()->getTypeName(), false);
    // With no output device at all the framework opens nothing and reports
    // nothing; the user still has to learn why the editor is silent.
    if (error.isEmpty() && deviceManager.getCurrentAudioDevice() == nullptr)
        error = "No audio output device could be opened. Choose one under File > Preferences...";
    return error;
}

void CMainComponent::writeSettings()
{
    captureSectionOpenness();
    for (int i = 0; i < kPanelSections; ++i)
        settings->setValue(appsettings::panelSectionKey(i), sectionOpen[(size_t) i]);
    settings->setValue(appsettings::kRecentFiles, recentFiles.toString());

    // Null until a device setup was chosen or restored: the file keeps what it had.
    if (auto state = deviceManager.createStateXml())
    {
        audioSettingsFile.getParentDirectory().createDirectory();
        state->writeTo(audioSettingsFile);
    }
    settings->saveIfNeeded();
}

// --- Commands ---

bool CMainComponent::isCommandAvailable(int commandId) const
{
    if (isJobRunning() && commands::isRefusedDuringJob(commandId))
        return false;
    if (isDocumentCommand(commandId))
        return isDocumentCommandAvailable(commandId);
    switch (commandId)
    {
    case commands::preferences:
    case commands::exitApp:
    case commands::about:
    case commands::documentation:
    case commands::generatePlugin:
    case commands::checkForUpdates:
    case commands::addGroup:
    case commands::addSamples:
    case commands::toggleTableMapView:
    case commands::playerGuiEditor:
        return true;
    case commands::undo:
        return canUndo();
    case commands::redo:
        return canRedo();
    default:
        return false;
    }
}

bool CMainComponent::performCommand(int commandId)
{
    if (!isCommandAvailable(commandId))
        return true;
    if (isDocumentCommand(commandId))
    {
        performDocumentCommand(commandId);
        return true;
    }
    switch (commandId)
    {
    case commands::preferences:
        togglePreferences();
        break;
    case commands::exitApp:
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        break;
    case commands::about:
        showAbout();
        break;
    case commands::documentation:
        openManual();
        break;
    case commands::generatePlugin:
        showPluginWindow();
        break;
    case commands::checkForUpdates:
        checkForUpdates();
        break;
    case commands::addGroup:
        addGroup();
        break;
    case commands::addSamples:
        addSamples(-1, {});
        break;
    case commands::toggleTableMapView:
        toggleMapView();
        break;
    case commands::playerGuiEditor:
        showGuiEditor();
        break;
    case commands::undo:
        undo();
        break;
    case commands::redo:
        redo();
        break;
    default:
        break;
    }
    return true;
}

void CMainComponent::togglePreferences()
{
    if (prefWindow->isVisible())
    {
        prefWindow->setVisible(false);
        return;
    }
    prefWindow->setVisible(true);
    prefWindow->toFront(true);
}

void CMainComponent::showAbout()
{
    const auto message = juce::String("\nEngine Version: ") + juce::String(appinfo::kEngineVersion) + "\n"
                         + "Editor Version: " + appinfo::kEditorVersion + "\n";
    messageboxes::showModal(juce::MessageBoxIconType::InfoIcon, appinfo::kProductName, message, "OK");
}

void CMainComponent::openManual()
{
    if (!webbrowser::open(webaddresses::kManualUrl))
        messageboxes::showAsync(juce::MessageBoxIconType::WarningIcon, appinfo::kProductName,
                                juce::String("No web browser could be started. The manual is at\n")
                                    + webaddresses::kManualUrl);
}

void CMainComponent::showPluginWindow()
{
    pluginWindow->setVisible(true);
    pluginWindow->toFront(true);
    exportDlg->refresh();
}

void CMainComponent::showGuiEditor()
{
    guiEditorWindow->setVisible(true);
    guiEditorWindow->toFront(true);
    guiEditor->getMask().grabKeyboardFocus();
}

void CMainComponent::checkForUpdates()
{
    updateChecker->check();
}

// --- Document ---

juce::String CMainComponent::documentTitle(const juce::String& path)
{
    const auto suffix = juce::String(" - ") + appinfo::kProductName;
    if (path.isEmpty())
        return "Untitled" + suffix;
    // Paths stored on the other platform keep their separators.
    const auto fileName = path.fromLastOccurrenceOf("\\", false, false).fromLastOccurrenceOf("/", false, false);
    const auto dot = fileName.lastIndexOfChar('.');
    return (dot > 0 ? fileName.substring(0, dot) : fileName) + suffix;
}

void CMainComponent::updateTitle()
{
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        window->setName(documentTitle(documentPath));
}

void CMainComponent::refreshWorkspace()
{
    // A new or opened instrument: the steps refer to the one it replaced.
    undoHistory.reset();
    refreshAllViews();
    commandsChanged();
}

void CMainComponent::refreshAfterGroupSelection()
{
    // A load reports selections while it replaces the groups; the views are
    // rebuilt as a whole when the job has ended.
    if (instrument.busy.load() || isJobRunning())
        return;
    refreshGroupSelection();
}

// --- Settings ---

juce::String CMainComponent::getWindowState() const
{
    return settings->getValue(appsettings::kWindow, appsettings::kDefaultWindowState);
}

void CMainComponent::storeWindowState(const juce::String& state)
{
    settings->setValue(appsettings::kWindow, state);
}

juce::StringArray CMainComponent::existingRecentFiles() const
{
    juce::RecentlyOpenedFilesList list;
    list.setMaxNumberOfItems(commands::kMaxRecentFiles);
    list.restoreFromString(settings->getValue(appsettings::kRecentFiles));
    list.removeNonExistentFiles();
    return list.getAllFilenames();
}

void CMainComponent::addRecentFile(const juce::String& path)
{
    recentFiles.addFile(juce::File(path));
    settings->setValue(appsettings::kRecentFiles, recentFiles.toString());
}

void CMainComponent::toggleMapView()
{
    mapViewVisible = !mapViewVisible;
    mapView.setVisible(mapViewVisible);
    table.setVisible(!mapViewVisible);
    settings->setValue(appsettings::kMapView, mapViewVisible);
}

// --- Audio and MIDI ---

void CMainComponent::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs,
                                                      int numOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    juce::ScopedNoDenormals noDenormals;
    callbackProbe.blockStarted();
    if (numOutputs >= 2)
        instrument.processBlock(outputs, numOutputs, numSamples);
    else
        renderThroughScratch(outputs, numOutputs, numSamples);
    callbackProbe.blockFinished(outputs, numOutputs, numSamples, instrument.getSampleRate());
}

void CMainComponent::renderThroughScratch(float* const* outputs, int numOutputs, int numSamples) noexcept
{
    // The engine writes at least a stereo pair; a mono device gets its middle.
    const int capacity = scratch.getNumSamples();
    if (capacity == 0 || scratch.getNumChannels() < 2)
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear(outputs[c], numSamples);
        return;
    }
    float* pair[2] = { scratch.getWritePointer(0), scratch.getWritePointer(1) };
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin(capacity, numSamples - done);
        instrument.processBlock(pair, 2, n);
        if (numOutputs == 1 && outputs[0] != nullptr)
        {
            float* out = outputs[0] + done;
            for (int i = 0; i < n; ++i)
                out[i] = 0.5f * (pair[0][i] + pair[1][i]);
        }
        done += n;
    }
}

void CMainComponent::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    instrument.setSampleRate(device->getCurrentSampleRate());
    // The device is not running yet: the only place the callback's buffer may grow.
    scratch.setSize(2, juce::jmax(device->getCurrentBufferSizeSamples(), 512), false, true, false);
}

void CMainComponent::audioDeviceStopped()
{
    instrument.structureLock.audioStopped();
}

void CMainComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size < 1 || size > 3 || message.isSysEx())
        return;
    const auto* data = message.getRawData();
    const int status = data[0];
    if (status >= 0x80 && status <= 0x9F)
    {
        // Notes pass the keyboard state, which lights the on-screen keys and
        // calls handleNoteOn/handleNoteOff.
        keyboardState.processNextMidiEvent(message);
        return;
    }
    instrument.addEvent(status & 0xF0, status & 0x0F, size > 1 ? data[1] : 0, size > 2 ? data[2] : 0);
}

void CMainComponent::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    instrument.addEvent(0x90, midiChannel - 1, midiNoteNumber, (int) (velocity * 127.0f));
    callbackProbe.noteStarted();
}

void CMainComponent::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    instrument.addEvent(0x80, midiChannel - 1, midiNoteNumber, 0);
}

// --- Layout ---

void CMainComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(appinfo::kBackgroundColour));
}

void CMainComponent::resized()
{
    // Below the toolbar: the tabs across, the panel on the right, the keyboard
    // along the bottom and the map (or the table) above it with the same x
    // and width, so the key slots line up with the map's key columns.
    constexpr int tabBarY = 50, tabBarHeight = 28;
    constexpr int panelRight = 350, panelWidth = 345, panelY = 83, panelBottomGap = 10;
    constexpr int keyboardX = 10, keyboardBottom = 70, keyboardHeight = 60, keyboardRightGap = 370;
    constexpr int mapY = 88, mapBottomGap = 70;
    constexpr float whiteKeysShown = 75.0f;

    const int w = getWidth();
    const int h = getHeight();
    tabBar.setBounds(0, tabBarY, w, tabBarHeight);
    propertyPanel.setBounds(w - panelRight, panelY, panelWidth, h - panelY - panelBottomGap);
    keyboard.setBounds(keyboardX, h - keyboardBottom, w - keyboardRightGap, keyboardHeight);
    // The framework's white-key width; the key slots themselves are the
    // keyboard's own 128 equal divisions.
    if (keyboard.getWidth() > 0)
        keyboard.setKeyWidth((float) keyboard.getWidth() / whiteKeysShown);
    mapView.setBounds(keyboard.getX(), mapY, keyboard.getWidth(), h - mapY - mapBottomGap);
    table.setBounds(mapView.getBounds());
    loadingOverlay.setBounds(getLocalBounds());
    // The load status sits at the right end of the tab row, where no tab reaches.
    cpuLoadLabel.setBounds(w - CCpuLoadLabel::kWidth - CCpuLoadLabel::kRightGap,
                           tabBarY + (tabBarHeight - CCpuLoadLabel::kHeight) / 2, CCpuLoadLabel::kWidth,
                           CCpuLoadLabel::kHeight);
}

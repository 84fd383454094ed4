/*
 * Tests how CMainComponent loads and saves its settings. The app settings file holds the window
 * state, map view, panel sections and recent files, and a separate audio settings file holds the
 * device setup as XML. The first test damages both files in several ways and expects the same
 * defaults every time. The second test changes each setting in one editor and lets it go out of
 * scope. It then inspects the written files and checks that a new editor reads them back. Each
 * case uses a fresh apptest::FreshSettings folder.
 */
#include "app/AppTestSupport.h"
#include "app/FakeAudioDevice.h"

#include "app/AppSettings.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
void expectDefaults(CMainComponent& editor)
{
    // The defaults are the first-start window bounds, map view shown, every panel section open and
    // no recent files.
    EXPECT_EQ(editor.getWindowState(), "50 100 1100 700");
    EXPECT_TRUE(editor.isMapViewVisible());
    for (int i = 0; i < CMainComponent::kPanelSections; ++i)
        EXPECT_TRUE(editor.isPanelSectionOpen(i)) << "section " << i;
    EXPECT_EQ(editor.getRecentFiles().getNumFiles(), 0);
}
} // namespace

TEST(Settings, MissingOrUnreadableFilesGiveTheDefaults)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& appSettings, const juce::File& audioSettings)> prepare;
    };
    const Case cases[] = {
        { "no files", [](const juce::File&, const juce::File&) {} },
        { "empty files",
          [](const juce::File& app, const juce::File& audio) {
              app.create();
              audio.create();
          } },
        { "garbage",
          [](const juce::File& app, const juce::File& audio) {
              // Neither text is a valid properties file or XML document.
              app.replaceWithText("\x01\x02 not a properties file \xff\xfe");
              audio.replaceWithText("<<< not xml");
          } },
        { "a cut-off binary file and device XML with another root",
          [](const juce::File& app, const juce::File& audio) {
              // A real properties file is saved with the app's own options and then cut to its
              // first 6 bytes, so the data ends early. The device file is well-formed XML, but its
              // root tag is not the DEVICESETUP that a saved setup uses.
              juce::PropertiesFile full(app, appsettings::appSettingsOptions());
              full.setValue("window", "300 300 1200 900");
              full.setValue("mapview", false);
              // A fatal assertion here only returns from the lambda, so the loop still builds an
              // editor for this case.
              ASSERT_TRUE(full.save());
              juce::MemoryBlock bytes;
              ASSERT_TRUE(app.loadFileAsData(bytes));
              app.replaceWithData(bytes.getData(), 6);
              audio.replaceWithText("<AUDIOSETUP deviceType=\"Fake\"/>");
          } },
        { "a folder where the settings file should be",
          [](const juce::File& app, const juce::File&) { app.createDirectory(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        apptest::FreshSettings settings;
        // The folder is created first so each prepare step can write into it; the "no files" case
        // leaves it empty.
        settings.folder().createDirectory();
        c.prepare(settings.appSettingsFile(), settings.audioSettingsFile());
        CMainComponent editor;
        expectDefaults(editor);
        // The default device type is offered, whatever the device file held.
        EXPECT_TRUE(editor.getDeviceManager().getCurrentAudioDeviceType().isNotEmpty());
    }
}

TEST(Settings, SurviveARestart)
{
    SKIP_WITHOUT_DISPLAY();
    apptest::FreshSettings settings;
    testsupport::TempDir projects;
    juce::StringArray paths;
    // Four empty project files are created so they can be added as recent files; the second one is
    // deleted later to test the filtered list.
    for (const char* name : { "One.qv2", "Two.qv2", "Three.qv2", "Four.qv2" })
    {
        paths.add(projects.file(name));
        juce::File(paths.strings.getLast()).create();
    }

    {
        CMainComponent editor;
        editor.storeWindowState("120 130 1300 900");
        editor.toggleMapView();
        editor.setPanelSectionOpen(1, false);
        for (const auto& p : paths)
            editor.addRecentFile(p);
        // The device the user picked in the preferences.
        auto& manager = editor.getDeviceManager();
        // The fake type is registered only on this editor's device manager. The next editor lacks
        // it, which is why the saved device fails to load there.
        manager.addAudioDeviceType(std::make_unique<apptest::FakeAudioDeviceType>());
        // Passing true treats this as the user's own choice, so it is what gets saved.
        manager.setCurrentAudioDeviceType("Fake", true);
    }

    // Binary properties and the device state as XML.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(settings.appSettingsFile().loadFileAsData(bytes));
    ASSERT_GT(bytes.getSize(), 4u);
    // A first byte other than '<' shows that the app settings are not stored as XML.
    EXPECT_NE(static_cast<const char*>(bytes.getData())[0], '<');
    const auto device = juce::parseXML(settings.audioSettingsFile());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->hasTagName("DEVICESETUP"));
    EXPECT_EQ(device->getStringAttribute("deviceType"), "Fake");

    juce::File(paths[1]).deleteFile();
    messageboxes::clearHistory();
    CMainComponent editor;
    EXPECT_EQ(editor.getWindowState(), "120 130 1300 900");
    EXPECT_FALSE(editor.isMapViewVisible());
    EXPECT_TRUE(editor.isPanelSectionOpen(0));
    EXPECT_FALSE(editor.isPanelSectionOpen(1));
    EXPECT_TRUE(editor.isPanelSectionOpen(2));
    // The last three, newest first; the menu leaves out the one deleted since.
    EXPECT_EQ(editor.getRecentFiles().getAllFilenames(), juce::StringArray(paths[3], paths[2], paths[1]));
    EXPECT_EQ(editor.existingRecentFiles(), juce::StringArray(paths[3], paths[2]));
    // Keys are found whatever their case.
    EXPECT_EQ(editor.getSettings().getValue("WINDOW"), "120 130 1300 900");
    EXPECT_FALSE(editor.getSettings().getBoolValue("MapView", true));

    // The saved device no longer exists: the default device type is used and
    // the failure is reported once.
    EXPECT_NE(editor.getDeviceManager().getCurrentAudioDeviceType(), "Fake");
    // Whether a box appears depends on whether a default device could be opened, so the count is
    // checked only when no device is current.
    if (editor.getDeviceManager().getCurrentAudioDevice() == nullptr)
        EXPECT_EQ(messageboxes::history().size(), 1u);
}

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The two settings files in the user's application-data folder: "appsettings"
// (binary properties, case-insensitive keys) and "audiosettings" (the device
// state XML). ORVEL_SETTINGS_DIR, when set, replaces the application-data
// folder, so tests and second profiles start from fresh settings.
namespace appsettings
{
inline constexpr const char* kFolderName = "Orvel Sampler Editor";
inline constexpr const char* kEnvironmentOverride = "ORVEL_SETTINGS_DIR";

// Keys of the application settings.
inline constexpr const char* kWindow = "window";
inline constexpr const char* kRecentFiles = "recentfiles";
inline constexpr const char* kMapView = "mapview";
inline constexpr const char* kDefaultWindowState = "50 100 1100 700";
// Parent folders of the files last chosen in the project, export and EXS24 choosers.
inline constexpr const char* kProjectFolder = "project folder";
inline constexpr const char* kExportFolder = "export folder";
inline constexpr const char* kExsFolder = "exs folder";
inline constexpr const char* kSfzFolder = "sfz folder";
// "property0" .. "property2": whether a section of the property panel is open.
juce::String panelSectionKey(int index);

juce::PropertiesFile::Options appSettingsOptions();
juce::PropertiesFile::Options audioSettingsOptions();

// The folder that holds both files (created on first save).
juce::File settingsFolder();
juce::File fileFor(const juce::PropertiesFile::Options& options);

// Opens "appsettings"; a missing or unreadable file gives an empty set, so
// every key reads as its default.
std::unique_ptr<juce::PropertiesFile> openAppSettings();
juce::File audioSettingsFile();
} // namespace appsettings

/*
 * Builds the framework's options for the two settings files and works out where they live. Both
 * files share one folder, which sits under the user's application-data directory, or under a path
 * relative to the working directory when the override variable is set. fileFor joins that folder
 * with the options' name and suffix, and openAppSettings passes that path and the options to a
 * properties file.
 */
#include "app/AppSettings.h"

namespace appsettings
{
juce::String panelSectionKey(int index)
{
    // An index of 2 gives "property2".
    return "property" + juce::String(index);
}

static juce::PropertiesFile::Options baseOptions(const char* name, const char* suffix)
{
    juce::PropertiesFile::Options o;
    o.applicationName = name;
    o.filenameSuffix = suffix;
    o.folderName = kFolderName;
    o.osxLibrarySubFolder = "Application Support";
    o.ignoreCaseOfKeyNames = true;
    o.storageFormat = juce::PropertiesFile::storeAsBinary;
    // The framework writes a changed file this many milliseconds after the change, so a burst of
    // edits ends in one write.
    o.millisecondsBeforeSaving = 3000;
    return o;
}

juce::PropertiesFile::Options appSettingsOptions()
{
    return baseOptions("appsettings", "dat");
}

juce::PropertiesFile::Options audioSettingsOptions()
{
    return baseOptions("audiosettings", "xml");
}

juce::File settingsFolder()
{
    // A relative value such as "profileB" resolves to "<working folder>/profileB/<kFolderName>";
    // an empty or unset variable falls back to the application-data folder.
    const auto overridden = juce::SystemStats::getEnvironmentVariable(kEnvironmentOverride, {});
    const auto base = overridden.isNotEmpty()
                          ? juce::File::getCurrentWorkingDirectory().getChildFile(overridden)
                          : juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    return base.getChildFile(kFolderName);
}

juce::File fileFor(const juce::PropertiesFile::Options& options)
{
    // The framework's own default on Linux is a folder in the home directory;
    // the application-data folder keeps both platforms alike.
    return settingsFolder().getChildFile(options.applicationName + "." + options.filenameSuffix);
}

std::unique_ptr<juce::PropertiesFile> openAppSettings()
{
    const auto options = appSettingsOptions();
    return std::make_unique<juce::PropertiesFile>(fileFor(options), options);
}

juce::File audioSettingsFile()
{
    return fileFor(audioSettingsOptions());
}
} // namespace appsettings

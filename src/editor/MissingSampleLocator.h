#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Finds the sample file of a zone whose stored path no longer opens while an
// instrument is read: beside the stored path, then in the remembered "missing
// folder" list, then in a folder the user picks (which replaces the list).
class MissingSampleLocator
{
public:
    static constexpr const char* kMissingFolderKey = "missing folder";

    // Shows a folder chooser; answers the chosen folder or empty when cancelled.
    using FolderChooser = std::function<juce::String(const juce::String& title, const juce::File& start,
                                                     const juce::String& filter)>;

    MissingSampleLocator(juce::PropertiesFile& settings, FolderChooser chooser);

    // Message thread. An empty path asks for a samples folder. Answers the
    // found path, or empty when not found.
    juce::String locate(const juce::String& path);

    // The setting split at ";" (text in double quotes kept together), trimmed,
    // empty entries dropped.
    static juce::StringArray splitFolders(const juce::String& setting);
    // The part after the last "/" or "\".
    static juce::String fileNameOf(const juce::String& path);
    // The part before the last "/" or "\" ("" when there is none).
    static juce::String folderOf(const juce::String& path);
    // A file called exactly name directly in folder (stored folder text, either
    // separator), or empty. Folders this system cannot name (a drive letter on
    // a system without drives) hold nothing.
    static juce::String findIn(const juce::String& folder, const juce::String& name);

    // The chooser of the running application: a native folder chooser.
    static juce::String chooseFolderNatively(const juce::String& title, const juce::File& start,
                                             const juce::String& filter);

private:
    juce::String searchRemembered(const juce::String& name) const;
    juce::File chooserStart() const;

    juce::PropertiesFile& settings;
    FolderChooser chooseFolder;
};

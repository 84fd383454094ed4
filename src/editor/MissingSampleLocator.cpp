#include "MissingSampleLocator.h"

#include "app/MessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>


namespace
{
constexpr const char* kLocateFolderTitle = "Locate sample files folder";
constexpr const char* kLocateSampleTitle = "Locate Sample Folder for ";
constexpr const char* kLocateSampleFilter = "*.wav;*.aif;*.flac";

int lastSeparator(const juce::String& path)
{
    return juce::jmax(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
}

// Stored folders may use either separator; the native form, or an invalid
// File when this system cannot name the folder at all.
juce::File nativeFolder(const juce::String& folder)
{
    const juce::String native = folder.replaceCharacter('\\', '/').replaceCharacter('/', juce::File::getSeparatorChar());
    if (native.isEmpty() || !juce::File::isAbsolutePath(native))
        return {};
    return juce::File(native);
}
} // namespace

MissingSampleLocator::MissingSampleLocator(juce::PropertiesFile& s, FolderChooser chooser)
    : settings(s), chooseFolder(std::move(chooser))
{
}

juce::StringArray MissingSampleLocator::splitFolders(const juce::String& setting)
{
    juce::StringArray folders;
    folders.addTokens(setting, ";", "\"");
    for (juce::String& folder : folders)
        folder = folder.trim().unquoted().trim();
    folders.removeEmptyStrings();
    return folders;
}

juce::String MissingSampleLocator::fileNameOf(const juce::String& path)
{
    return path.substring(lastSeparator(path) + 1);
}

juce::String MissingSampleLocator::folderOf(const juce::String& path)
{
    const int separator = lastSeparator(path);
    if (separator < 0)
        return {};
    return separator == 0 ? path.substring(0, 1) : path.substring(0, separator);
}

juce::String MissingSampleLocator::findIn(const juce::String& folder, const juce::String& name)
{
    // The name is compared as it is, never used as a pattern: "a*.wav" finds
    // only a file of that name.
    if (name.isEmpty() || name == "." || name == "..")
        return {};
    const juce::File dir = nativeFolder(folder);
    if (dir == juce::File() || !dir.isDirectory())
        return {};
    const juce::File candidate = dir.getChildFile(name);
    return candidate.existsAsFile() ? candidate.getFullPathName() : juce::String();
}

juce::File MissingSampleLocator::chooserStart() const
{
    for (const juce::String& folder : splitFolders(settings.getValue(kMissingFolderKey)))
        if (const juce::File dir = nativeFolder(folder); dir != juce::File())
            return dir;
    return {};
}

juce::String MissingSampleLocator::searchRemembered(const juce::String& name) const
{
    for (const juce::String& folder : splitFolders(settings.getValue(kMissingFolderKey)))
        if (juce::String hit = findIn(folder, name); hit.isNotEmpty())
            return hit;
    return {};
}

juce::String MissingSampleLocator::locate(const juce::String& storedPath)
{
    if (storedPath.isEmpty())
    {
        const juce::String chosen = chooseFolder(kLocateFolderTitle, chooserStart(), {});
        if (chosen.isNotEmpty())
            settings.setValue(kMissingFolderKey, chosen);
        return chosen;
    }

    // A rooted path without a drive means drive C where drives exist; where
    // "/" is the root it is searched as it stands.
    juce::String path = storedPath;
    if (path.startsWithChar('/') && !juce::File::isAbsolutePath(path))
        path = "c:" + path;

    const juce::String name = fileNameOf(path);
    if (name.isEmpty())
        return {};
    if (juce::String hit = findIn(folderOf(path), name); hit.isNotEmpty())
        return hit;
    if (juce::String hit = searchRemembered(name); hit.isNotEmpty())
        return hit;

    const juce::String chosen = chooseFolder(kLocateSampleTitle + name, chooserStart(), kLocateSampleFilter);
    if (chosen.isEmpty())
        return {};
    settings.setValue(kMissingFolderKey, chosen);
    return findIn(chosen, name);
}

juce::String MissingSampleLocator::chooseFolderNatively(const juce::String& title, const juce::File& start,
                                                        const juce::String& filter)
{
    // Scripted runs show no windows that wait for a person: as if cancelled.
    if (messageboxes::suppressed())
        return {};
    juce::FileChooser chooser(title, start, filter);
    if (!chooser.browseForDirectory())
        return {};
    return chooser.getResult().getFullPathName();
}

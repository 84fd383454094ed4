/*
 * Tests MissingSampleLocator directly against a PropertiesFile in a temporary folder and a
 * scripted folder chooser. The fixture records every chooser call with its title, start folder and
 * filter, and returns whatever chooserAnswer holds, so an empty answer stands for cancel. As the
 * tests expect it, locate first tries the stored path itself. It then tries the stored file name
 * in each folder of the list under kMissingFolderKey, in order, and only then asks for a folder. A
 * chosen folder replaces the whole list. The static path splitters are checked on their own.
 */
#include "editor/MissingSampleLocator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace
{
struct ChooserCall
{
    juce::String title;
    juce::File start;
    juce::String filter;
};

class LocatorTest : public ::testing::Test
{
protected:
    // The lambda reaches calls and chooserAnswer through this; they are built after locator, but
    // the lambda only runs from locate, after construction has finished.
    LocatorTest()
        : settings(juce::File(dir.file("settings.xml")), juce::PropertiesFile::Options()),
          locator(settings, [this](const juce::String& title, const juce::File& start, const juce::String& filter) {
              calls.push_back({ title, start, filter });
              return chooserAnswer;
          })
    {
    }

    // create_directories does nothing when the folder already exists, so calling this twice with
    // one name gives back the same path.
    std::string folder(const std::string& name)
    {
        std::filesystem::create_directories(dir.path() / name);
        return (dir.path() / name).string();
    }
    // One byte is enough, since the tests only compare the paths that locate answers.
    std::string touch(const std::string& folderPath, const std::string& name)
    {
        const std::string path = (std::filesystem::path(folderPath) / name).string();
        writeBytes(path, { 'x' });
        return path;
    }
    juce::String remembered() { return settings.getValue(MissingSampleLocator::kMissingFolderKey); }

    TempDir dir;
    juce::PropertiesFile settings;
    MissingSampleLocator locator;
    std::vector<ChooserCall> calls;
    juce::String chooserAnswer;
};
} // namespace

TEST_F(LocatorTest, FoundBesideTheStoredPathWithoutAsking)
{
    const std::string piano = touch(folder("a"), "piano.wav");
    EXPECT_EQ(locator.locate(piano), juce::String(piano));
    EXPECT_TRUE(calls.empty());
}

TEST_F(LocatorTest, FoundInTheRememberedFoldersInOrder)
{
    // The semicolon and space in this folder's name check that a quoted list entry is kept whole.
    const std::string second = folder("second; part");
    const std::string third = folder("third");
    // third also holds piano.wav, but second comes before it in the list, so second must win.
    touch(third, "piano.wav");
    const std::string hit = touch(second, "piano.wav");
    // The list has a leading space, spaces around separators, a quoted entry containing a
    // semicolon and an empty entry between two semicolons. first is created empty, so the search
    // has to pass over it.
    settings.setValue(MissingSampleLocator::kMissingFolderKey,
                      juce::String(" " + folder("first") + " ; \"" + second + "\";;" + third));

    // Stored by another system: drive letter and backslashes, a rooted path, a plain name.
    for (const juce::String& stored : { juce::String("C:\\Samples\\Keys\\piano.wav"), juce::String("/Samples/piano.wav"),
                                        juce::String("piano.wav"), juce::String("D:/x/piano.wav") })
    {
        SCOPED_TRACE(stored);
        // Every stored form reduces to the file name piano.wav, which is then found in second.
        EXPECT_EQ(locator.locate(stored), juce::String(hit));
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(LocatorTest, NamesWithWildcardCharactersFindOnlyThemselves)
{
    const std::string samples = folder("samples");
    touch(samples, "kick1.wav");
    touch(samples, "snare.wav");
    settings.setValue(MissingSampleLocator::kMissingFolderKey, juce::String(samples));
    // Each name holds a character that glob or list syntax treats specially. A pattern match would
    // hit kick1.wav or snare.wav, so locate must stay empty until the file with exactly that name
    // exists.
    for (const char* name : { "kick?.wav", "*.wav", "k*", "snare,1.wav", "snare;2.wav", "[ks]nare.wav" })
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(locator.locate("/gone/" + juce::String(name)).isEmpty());
        const std::string itself = touch(samples, name);
        EXPECT_EQ(locator.locate("/gone/" + juce::String(name)), juce::String(itself));
    }
}

TEST_F(LocatorTest, AsksForAFolderThatThenReplacesTheRememberedList)
{
    const std::string old = folder("old");
    settings.setValue(MissingSampleLocator::kMissingFolderKey, juce::String(old) + ";" + folder("other"));
    const std::string moved = folder("moved");
    const std::string hit = touch(moved, "piano.wav");

    // An empty answer makes the scripted chooser act as a cancelled dialog.
    chooserAnswer = {};
    EXPECT_TRUE(locator.locate("C:\\Samples\\piano.wav").isEmpty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Locate Sample Folder for piano.wav");
    // The chooser opens at the first folder of the remembered list.
    EXPECT_EQ(calls[0].start, juce::File(old));
    EXPECT_EQ(calls[0].filter, "*.wav;*.aif;*.flac");
    EXPECT_EQ(remembered(), juce::String(old) + ";" + (dir.path() / "other").string()) << "cancel keeps the list";

    chooserAnswer = juce::String(moved);
    EXPECT_EQ(locator.locate("C:\\Samples\\piano.wav"), juce::String(hit));
    // The chosen folder replaces both earlier entries instead of being added to them.
    EXPECT_EQ(remembered(), juce::String(moved));

    // The chosen folder answers the next file without asking; one it lacks is not found.
    touch(moved, "forte.wav");
    EXPECT_TRUE(locator.locate("C:\\Samples\\forte.wav").isNotEmpty());
    // Still two calls: forte.wav was found in the remembered folder without asking.
    EXPECT_EQ(calls.size(), 2u);
    chooserAnswer = juce::String(folder("empty"));
    // This is the third chooser call. The chosen folder lacks the file, so the answer is empty,
    // yet the choice is still remembered.
    EXPECT_TRUE(locator.locate("C:\\Samples\\absent.wav").isEmpty());
    EXPECT_EQ(remembered(), chooserAnswer);
}

TEST_F(LocatorTest, AnEmptyPathAsksForTheSamplesFolder)
{
    chooserAnswer = {};
    // An empty path asks under a different title, and a cancel leaves the setting empty.
    EXPECT_TRUE(locator.locate({}).isEmpty());
    EXPECT_TRUE(remembered().isEmpty());
    chooserAnswer = juce::String(folder("lib"));
    // With no file to look for, the answer is the chosen folder itself.
    EXPECT_EQ(locator.locate({}), chooserAnswer);
    EXPECT_EQ(remembered(), chooserAnswer);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].title, "Locate sample files folder");
}

TEST_F(LocatorTest, ThePathSplittersTakeEitherSeparator)
{
    EXPECT_EQ(MissingSampleLocator::fileNameOf("C:\\a/b\\c.wav"), "c.wav");
    // The cut falls at the last separator of either kind, and the original separators are kept.
    EXPECT_EQ(MissingSampleLocator::folderOf("C:\\a/b\\c.wav"), "C:\\a/b");
    // A file at the root keeps the root separator as its folder rather than an empty string.
    EXPECT_EQ(MissingSampleLocator::folderOf("/c.wav"), "/");
    // Entries are trimmed and unquoted, and empty ones are dropped.
    EXPECT_EQ(MissingSampleLocator::splitFolders(" a ;\"b;c\";; d "), juce::StringArray({ "a", "b;c", "d" }));
}

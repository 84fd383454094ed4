/*
 * A row with Import and Export buttons for the layout as an XML file. A click asks for a file and,
 * unless the dialog is cancelled, hands it to the editor's import or export.
 */
#include "player/properties/CXMLProperty.h"

#include "player/editor/CGUIEditor.h"

namespace
{
constexpr int kImportX = 80;
constexpr int kExportX = 150;
constexpr int kButtonY = 3;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 24;
} // namespace

CXMLProperty::CXMLProperty(const juce::String& name, CGUIEditor& e)
    : juce::PropertyComponent(name, kRowHeight), editor(e)
{
    setTooltip("import and export GUI layout");
    addAndMakeVisible(importButton);
    addAndMakeVisible(exportButton);
    importButton.addListener(this);
    exportButton.addListener(this);
}

CXMLProperty::~CXMLProperty()
{
    importButton.removeListener(this);
    exportButton.removeListener(this);
}

void CXMLProperty::resized()
{
    // Fixed spots in the row: Import spans 80 to 140 and Export starts at 150, leaving a 10-pixel
    // gap.
    importButton.setBounds(kImportX, kButtonY, kButtonWidth, kButtonHeight);
    exportButton.setBounds(kExportX, kButtonY, kButtonWidth, kButtonHeight);
}

void CXMLProperty::buttonClicked(juce::Button* button)
{
    const bool import = button == &importButton;
    const juce::File file = CGUIEditor::askForFile(import ? "Load GUI XML" : "Save GUI XML", "*.xml", !import);
    // A default-constructed File means the dialog was cancelled.
    if (file == juce::File())
        return;
    // Import rebuilds the panel, deleting this row: nothing may follow.
    if (import)
        editor.importLayoutFile(file);
    else
        editor.exportLayoutFile(file);
}

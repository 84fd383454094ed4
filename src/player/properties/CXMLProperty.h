/*
 * Declares the import/export row: two text buttons that the row listens to itself, and a reference
 * to the CGUIEditor that does the file work.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CGUIEditor;

// "Import" and "Export" of the layout as a stand-alone XML file.
class CXMLProperty : public juce::PropertyComponent, private juce::Button::Listener
{
public:
    static constexpr int kRowHeight = 30;

    CXMLProperty(const juce::String& name, CGUIEditor& editor);
    ~CXMLProperty() override;

    // Nothing to refresh, since the row shows no value.
    void refresh() override {}
    void resized() override;

    juce::TextButton& getImportButton() { return importButton; }
    juce::TextButton& getExportButton() { return exportButton; }

private:
    void buttonClicked(juce::Button* button) override;

    CGUIEditor& editor;
    juce::TextButton importButton { "Import" };
    juce::TextButton exportButton { "Export" };
};

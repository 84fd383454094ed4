#pragma once

#include "app/CMainMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CMainComponent;

// The document window: toolbar along the top of the content, the menu bar,
// and the editor as content. Every command ends in
// CMainComponent::performCommand.
class CMainWindow : public juce::DocumentWindow,
                    public juce::ApplicationCommandTarget,
                    public juce::ToolbarItemFactory
{
public:
    static constexpr int kToolbarHeight = 50;
    static constexpr int kMenuBarHeight = 22;
    static constexpr int kMinWidth = 1000;
    static constexpr int kMinHeight = 700;
    static constexpr int kMaxSize = 10000;

    CMainWindow();
    ~CMainWindow() override;

    void closeButtonPressed() override;
    void resized() override;

    CMainComponent* getContent() const { return content; }
    CMainMenu& getMenu() { return *menuModel; }
    juce::Toolbar& getToolbar() { return toolbar; }

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const juce::ApplicationCommandTarget::InvocationInfo& info) override;
    // The recent-files list or the commands' availability changed.
    void commandsChanged();

    // ToolbarItemFactory
    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;

private:
    // Destroyed after the toolbar, whose buttons trigger its commands.
    std::unique_ptr<CMainMenu> menuModel;
    juce::Toolbar toolbar;
    CMainComponent* content = nullptr; // owned as the window's content
};

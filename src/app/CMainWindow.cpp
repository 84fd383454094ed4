#include "app/CMainWindow.h"

#include "app/AppInfo.h"
#include "app/AppSettings.h"
#include "app/CDialogWindow.h"
#include "app/CommandIds.h"
#include "app/ToolbarIcons.h"
#include "editor/CMainComponent.h"

namespace
{
// A toolbar button wide enough for its whole label under the icon.
class CommandButton : public juce::ToolbarButton
{
public:
    using juce::ToolbarButton::ToolbarButton;

    bool getToolbarItemSizes(int toolbarDepth, bool isVertical, int& preferredSize, int& minSize,
                             int& maxSize) override
    {
        preferredSize = toolbarDepth;
        if (!isVertical)
        {
            // The label is drawn about a quarter of the depth high.
            const juce::Font font(juce::jmin(14.0f, (float) toolbarDepth * 0.22f));
            preferredSize = juce::jmax(toolbarDepth, font.getStringWidth(getButtonText()) + 12);
        }
        minSize = maxSize = preferredSize;
        return true;
    }
};
} // namespace

CMainWindow::CMainWindow()
    : juce::DocumentWindow(appinfo::kProductName, juce::Colour(appinfo::kBackgroundColour),
                           juce::DocumentWindow::allButtons, true)
{
    // The editor holds the settings the menu's recent-file commands come from.
    content = new CMainComponent();
    menuModel = std::make_unique<CMainMenu>(*this, content->existingRecentFiles());
    content->onCommandsChanged = [this] { commandsChanged(); };
    setMenuBar(menuModel.get(), kMenuBarHeight);
    addKeyListener(menuModel->getCommandManager().getKeyMappings());
    // Undo, redo and the other shortcuts work while the designer is in the GUI editor.
    content->getGuiEditorWindow().addKeyListener(menuModel->getCommandManager().getKeyMappings());

    toolbar.setVertical(false);
    toolbar.setStyle(juce::Toolbar::iconsWithText);
    toolbar.setColour(juce::Toolbar::backgroundColourId, juce::Colour(appinfo::kBackgroundColour));

    setContentOwned(content, false);
    content->updateTitle();
    content->addAndMakeVisible(toolbar);

    setUsingNativeTitleBar(true);
    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, kMaxSize, kMaxSize);
    if (!restoreWindowStateFromString(content->getWindowState()))
        restoreWindowStateFromString(appsettings::kDefaultWindowState);
    setVisible(true);

    toolbar.addDefaultItems(*this);
}

CMainWindow::~CMainWindow()
{
    if (content != nullptr)
    {
        content->onCommandsChanged = nullptr;
        content->storeWindowState(getWindowStateAsString());
        content->removeChildComponent(&toolbar);
        content->getGuiEditorWindow().removeKeyListener(menuModel->getCommandManager().getKeyMappings());
    }
    removeKeyListener(menuModel->getCommandManager().getKeyMappings());
    setMenuBar(nullptr);
    // Deleting the editor writes the settings, "window" included.
    clearContentComponent();
    content = nullptr;
}

void CMainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void CMainWindow::resized()
{
    juce::DocumentWindow::resized();
    if (content != nullptr)
        toolbar.setBounds(0, 0, content->getWidth(), kToolbarHeight);
}

// --- Commands ---

void CMainWindow::getAllCommands(juce::Array<juce::CommandID>& ids)
{
    for (int id = commands::firstId; id <= commands::lastId; ++id)
        ids.add(id);
    ids.addArray({ commands::importSfz, commands::exportSfz });
}

void CMainWindow::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* entry = menuModel != nullptr ? menuModel->find(commandID) : nullptr;
    if (entry == nullptr)
        return;
    result.setInfo(entry->name, {}, entry->category, 0);
    if (entry->key.isValid())
        result.addDefaultKeypress(entry->key.getKeyCode(), entry->key.getModifiers());
    for (const auto& key : CMainMenu::extraKeys(commandID))
        result.addDefaultKeypress(key.getKeyCode(), key.getModifiers());
    // "Undo Move Zone": the menu item names the step.
    if (content != nullptr)
        if (const auto stepName = content->undoCommandName(commandID); stepName.isNotEmpty())
            result.shortName = stepName;
    // Commands whose work is not part of this build are shown, greyed out.
    result.setActive(content != nullptr && content->isCommandAvailable(commandID));
}

bool CMainWindow::perform(const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (content == nullptr)
        return true;
    // A recent file opens the path its item was built with, not whatever
    // entry holds that place in the list by now.
    if (const auto* entry = menuModel->find(info.commandID); entry != nullptr && entry->path.isNotEmpty())
        content->openRecentFile(entry->path);
    else
        content->performCommand(info.commandID);
    return true;
}

void CMainWindow::commandsChanged()
{
    if (content != nullptr)
        menuModel->setRecentFiles(content->existingRecentFiles());
    // Greys out or enables the menu items, toolbar buttons and keys.
    menuModel->getCommandManager().commandStatusChanged();
}

// --- Toolbar ---

void CMainWindow::getDefaultItemSet(juce::Array<int>& ids)
{
    constexpr int separator = juce::ToolbarItemFactory::separatorBarId;
    ids.addArray(std::initializer_list<int> { commands::newDocument, commands::open, commands::save, commands::saveAs,
                   commands::exportInstrument, commands::generatePlugin, commands::playerGuiEditor, separator,
                   commands::undo, commands::redo, separator, commands::addGroup, commands::addSamples, separator, commands::toggleTableMapView, separator,
                   commands::preferences, commands::about });
}

void CMainWindow::getAllToolbarItemIds(juce::Array<int>& ids)
{
    getDefaultItemSet(ids);
}

juce::ToolbarItemComponent* CMainWindow::createItem(int itemId)
{
    const auto* entry = menuModel->find(itemId);
    if (entry == nullptr)
        return nullptr;
    auto* button = new CommandButton(itemId, entry->name, toolbaricons::create(itemId), nullptr);
    button->setCommandToTrigger(&menuModel->getCommandManager(), itemId, false);
    button->setTooltip(entry->name);
    return button;
}

#include "app/AppTestSupport.h"

#include "app/CDialogWindow.h"
#include "app/CPrefComponent.h"
#include "app/CPrefWindow.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray labelTexts(juce::Component& root)
{
    juce::StringArray texts;
    std::function<void(juce::Component&)> visit = [&](juce::Component& c) {
        if (auto* label = dynamic_cast<juce::Label*>(&c); label != nullptr && label->isVisible())
            texts.add(label->getText());
        for (auto* child : c.getChildren())
            visit(*child);
    };
    visit(root);
    return texts;
}
} // namespace

TEST(ToolWindows, CloseAndEscapeOnlyHide)
{
    SKIP_WITHOUT_DISPLAY();
    auto* content = new juce::Component();
    content->setSize(300, 200);
    CDialogWindow dialog("Player Plugins", content, 600, 500);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isUsingNativeTitleBar());
    EXPECT_TRUE(dialog.isResizable());
    EXPECT_EQ(dialog.getContentComponent(), content);
    EXPECT_EQ(dialog.getWidth(), 600);

    juce::AudioDeviceManager manager;
    manager.initialise(0, 2, nullptr, true);
    CPrefWindow prefs(manager);
    EXPECT_FALSE(prefs.isVisible());
    EXPECT_FALSE(prefs.isResizable());
    EXPECT_EQ(prefs.getName(), "Preference");

    for (juce::DialogWindow* window : { static_cast<juce::DialogWindow*>(&dialog),
                                        static_cast<juce::DialogWindow*>(&prefs) })
    {
        SCOPED_TRACE(window->getName().toStdString());
        window->setVisible(true);
        window->closeButtonPressed();
        EXPECT_FALSE(window->isVisible());
        window->setVisible(true);
        auto* asComponent = static_cast<juce::Component*>(window);
        EXPECT_TRUE(asComponent->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_FALSE(window->isVisible());
    }
    // Still the same page after being hidden and shown again.
    EXPECT_NE(prefs.getPrefComponent(), nullptr);
}

TEST(ToolWindows, PreferencesOfferOutputsAndMidiInputsOnly)
{
    SKIP_WITHOUT_DISPLAY();
    juce::AudioDeviceManager manager;
    manager.initialise(0, 2, nullptr, true);
    if (manager.getCurrentAudioDeviceType().isEmpty())
        manager.setCurrentAudioDeviceType(manager.getAvailableDeviceTypes().getFirst()->getTypeName(), false);
    CPrefWindow prefs(manager);
    auto* page = prefs.getPrefComponent();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getButtonSize(), 70);

    const auto texts = labelTexts(*page);
    EXPECT_TRUE(texts.contains("Audio device type:")) << texts.joinIntoString("|");
    EXPECT_TRUE(texts.contains("Output:")) << texts.joinIntoString("|");
    EXPECT_TRUE(texts.contains("Active MIDI inputs:")) << texts.joinIntoString("|");
    EXPECT_FALSE(texts.contains("Input:"));
    EXPECT_FALSE(texts.contains("MIDI Output:"));
}

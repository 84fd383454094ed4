/*
 * Checks the loading overlay inside an 800 by 600 desktop window: where its spinner, label and
 * progress bar sit, that the spinner turns only while the overlay is shown, and that the text and
 * progress are kept as set.
 */
#include "app/AppTestSupport.h"

#include "app/CLoadingComponent.h"

#include <gtest/gtest.h>

TEST(LoadingOverlay, LaysOutAndSpinsOnlyWhileShown)
{
    SKIP_WITHOUT_DISPLAY();
    juce::Component window;
    CLoadingComponent overlay;
    window.addChildComponent(overlay);
    window.setBounds(0, 0, 800, 600);
    window.addToDesktop(0);
    window.setVisible(true);
    overlay.setBounds(window.getLocalBounds());

    // The 50-pixel spinner is centred horizontally at 375 = (800 - 50) / 2. The label starts 10
    // pixels below the spinner, and the progress bar 10 pixels below the label, inset by 50 on
    // each side.
    EXPECT_EQ(overlay.getSpinner().getBounds(), juce::Rectangle<int>(375, 237, 50, 50));
    EXPECT_EQ(overlay.getLabel().getBounds(), juce::Rectangle<int>(0, 297, 800, 50));
    EXPECT_EQ(overlay.getProgressBar().getBounds(), juce::Rectangle<int>(50, 357, 700, 25));
    EXPECT_EQ(overlay.getLabel().getText(), "Please wait...");

    EXPECT_FALSE(overlay.getSpinner().isSpinning());
    overlay.setVisible(true);
    EXPECT_TRUE(overlay.getSpinner().isSpinning());
    const int head = overlay.getSpinner().headIndex();
    // After 400 ms of message-loop time the head must have moved, and it must stay within 1 to 12.
    apptest::pump(400);
    EXPECT_NE(overlay.getSpinner().headIndex(), head);
    EXPECT_GE(overlay.getSpinner().headIndex(), 1);
    EXPECT_LE(overlay.getSpinner().headIndex(), 12);

    overlay.setText("Loading Sample\n/samples/a.wav");
    overlay.setProgress(0.25);
    EXPECT_EQ(overlay.getLabel().getText(), "Loading Sample\n/samples/a.wav");
    EXPECT_EQ(overlay.getProgress(), 0.25);

    overlay.setVisible(false);
    EXPECT_FALSE(overlay.getSpinner().isSpinning());
    window.removeFromDesktop();
}

#pragma once

#include "player/editor/CGUIEditorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CPlayerGUI;

// The transparent layer over the player through which the designer selects,
// moves, resizes, adds, restacks and deletes controls. Paints only outlines.
// Message thread.
class CGUIEditorMask : public juce::Component
{
public:
    enum DragMode
    {
        noDrag = 0,
        leftEdge = 1,
        rightEdge = 2,
        topEdge = 3,
        bottomEdge = 4,
        moveControl = 5
    };

    // Action List items.
    static constexpr int kBringToFront = 1;
    static constexpr int kSendToBack = 2;
    static constexpr int kDelete = 3;

    static constexpr int kEdgeReach = 2;
    static constexpr float kOutlineThickness = 2.0f;
    static constexpr juce::uint32 kSelectedOutline = 0xffffff00;
    static constexpr juce::uint32 kOutline = 0xff000000;
    // A control always keeps this much of itself inside the player when
    // moved, and a press this close to a control that nothing else covers
    // still selects it (so empty or stray controls stay reachable).
    static constexpr int kKeepInside = 4;
    static constexpr int kFallbackReach = 3;
    // Arrow presses on one control this close together make one undo step.
    static constexpr juce::uint32 kNudgeRunMs = 1000;

    CGUIEditorMask(CPlayerGUI& player, CGUIEditorListener& listener);

    // The player itself counts as none.
    void select(juce::Component* control);
    juce::Component* getSelected() const { return selected; }
    int getDragMode() const { return dragMode; }
    // The drag mode a press at (x, y) would start; sets the mouse cursor.
    int dragModeAt(int x, int y);
    // Removes and deletes the selected control, then selects nothing.
    void deleteSelected();

    // Pop-up menus run modally; tests replace the runner.
    using MenuRunner = std::function<int(juce::PopupMenu& menu)>;
    static void setMenuRunner(MenuRunner runner);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;

private:
    juce::Component* controlAt(juce::Point<int> point) const;
    void showActionMenu();
    void showAddMenu(juce::Point<int> at);
    int runMenu(juce::PopupMenu& menu);
    // Moves the selection, keeping part of it inside the player.
    void moveSelectedTo(int x, int y);
    void changed();
    int nudgeGesture(juce::Component* control);

    CPlayerGUI& player;
    CGUIEditorListener& listener;
    juce::Component* selected = nullptr;
    int dragMode = noDrag;
    int pressX = 0;
    int pressY = 0;
    juce::Rectangle<int> pressBounds;
    // The control the last arrow press moved (none after a press), when, and
    // the gesture of that run.
    juce::Component* nudgeControl = nullptr;
    juce::uint32 lastNudgeMs = 0;
    int nudgeRun = 0;
};

/*
 * Turns mouse and key input on the overlay into changes to the player's controls and tells the
 * listener. A press either starts a drag on the selected control, where dragModeAt picks an edge
 * or the body from its bounds, or picks a control with controlAt. Drags change the bounds live and
 * report only controlChanged; mouseUp reports one designEdited when the bounds differ from those
 * at the press. A popup-menu press opens the action menu for a selection or the add menu over
 * empty space. Arrow presses move one pixel, and nudgeGesture groups a quick run of them into one
 * undo step.
 */
#include "player/editor/CGUIEditorMask.h"

#include "player/CPlayerGUI.h"
#include "player/editor/NewPlayerControl.h"

namespace
{
constexpr const char* kActionList = "Action List";
constexpr const char* kAddComponent = "Add Component";

// A function-local static, so one runner is shared by every mask and replaced by setMenuRunner.
CGUIEditorMask::MenuRunner& menuRunner()
{
    static CGUIEditorMask::MenuRunner runner;
    return runner;
}
} // namespace

CGUIEditorMask::CGUIEditorMask(CPlayerGUI& p, CGUIEditorListener& l) : player(p), listener(l)
{
    setWantsKeyboardFocus(true);
    // The overlay takes clicks over its whole area, so the preview controls beneath it never get
    // them.
    setInterceptsMouseClicks(true, false);
}

void CGUIEditorMask::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

int CGUIEditorMask::runMenu(juce::PopupMenu& menu)
{
    // With no runner set, the menu shows modally at the mouse; showMenu returns 0 when dismissed.
    if (menuRunner())
        return menuRunner()(menu);
    return menu.showMenu(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition());
}

void CGUIEditorMask::select(juce::Component* control)
{
    // A press on the player's background counts as no selection, so the player itself is never
    // outlined or edited here.
    if (control == &player)
        control = nullptr;
    // Selecting the selected control again sends no notice, so the panel is not rebuilt.
    if (control == selected)
        return;
    selected = control;
    repaint();
    listener.selectionChanged();
}

int CGUIEditorMask::dragModeAt(int x, int y)
{
    int mode = noDrag;
    if (selected != nullptr)
    {
        const auto b = selected->getBounds();
        const int X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
        // reach grows the bounds by kEdgeReach on each side and inner shrinks them by the same; a
        // control at (10,10) sized 20x20 gives reach (8,8) 24x24 and inner (12,12) 16x16.
        const juce::Rectangle<int> reach(X - kEdgeReach, Y - kEdgeReach, W + 2 * kEdgeReach, H + 2 * kEdgeReach);
        // A control 4 pixels or less wide or high has an empty inner, so every press near it
        // resizes and none moves.
        const juce::Rectangle<int> inner(X + kEdgeReach, Y + kEdgeReach, juce::jmax(W - 2 * kEdgeReach, 0),
                                         juce::jmax(H - 2 * kEdgeReach, 0));
        // The order settles corners: at (9,9) on the control above, both the top and the left edge
        // are in reach, and topEdge wins because it is tested first.
        if (!reach.contains(x, y))
            mode = noDrag;
        else if (inner.contains(x, y))
            mode = moveControl;
        else if (std::abs(y - Y) <= kEdgeReach)
            mode = topEdge;
        else if (std::abs(y - (Y + H)) <= kEdgeReach)
            mode = bottomEdge;
        else if (std::abs(x - X) <= kEdgeReach)
            mode = leftEdge;
        else if (std::abs(x - (X + W)) <= kEdgeReach)
            mode = rightEdge;
    }
    switch (mode)
    {
    case moveControl: setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor); break;
    case topEdge:
    case bottomEdge: setMouseCursor(juce::MouseCursor::UpDownResizeCursor); break;
    case leftEdge:
    case rightEdge: setMouseCursor(juce::MouseCursor::LeftRightResizeCursor); break;
    default: setMouseCursor(juce::MouseCursor::NormalCursor); break;
    }
    return mode;
}

juce::Component* CGUIEditorMask::controlAt(juce::Point<int> point) const
{
    const auto& controls = player.getControls();
    // Back to front in child order: where controls overlap the back-most wins.
    for (int i = 0; i < player.getNumChildComponents(); ++i)
    {
        auto* child = player.getChildComponent(i);
        if (controls.contains(child) && child->getBounds().contains(point))
            return child;
    }
    // Runs only when no bounds contain the point: the kFallbackReach margin lets a zero-size
    // control still be picked.
    for (int i = 0; i < player.getNumChildComponents(); ++i)
    {
        auto* child = player.getChildComponent(i);
        if (controls.contains(child) && child->getBounds().expanded(kFallbackReach).contains(point))
            return child;
    }
    return nullptr;
}

void CGUIEditorMask::mouseMove(const juce::MouseEvent& e)
{
    // During a drag the cursor stays as it was set at the press.
    if (dragMode == noDrag)
        dragModeAt(e.x, e.y);
}

void CGUIEditorMask::mouseDown(const juce::MouseEvent& e)
{
    // Taking the focus lets the arrow and delete keys reach keyPressed.
    grabKeyboardFocus();
    dragMode = dragModeAt(e.x, e.y);
    // Any press ends a run of arrow presses, so the next nudge starts a new undo step.
    nudgeControl = nullptr;
    if (dragMode != noDrag)
    {
        pressX = e.x;
        pressY = e.y;
        // pressBounds is what mouseDrag measures from and what mouseUp compares against to decide
        // whether an edit happened.
        pressBounds = selected->getBounds();
    }
    else
    {
        // Clearing first means the panel is rebuilt even when the press picks the control that was
        // already selected.
        select(nullptr);
        select(controlAt(e.getPosition()));
    }
    if (!e.mods.isPopupMenu())
        return;
    // A popup-menu press never starts a drag.
    dragMode = noDrag;
    if (selected != nullptr)
        showActionMenu();
    else
        showAddMenu(e.getPosition());
}

void CGUIEditorMask::showActionMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader(kActionList);
    menu.addItem(kBringToFront, "Bring to the front");
    menu.addItem(kSendToBack, "Send to the back");
    menu.addItem(kDelete, "Delete");
    // runMenu is modal, so the selection is checked again once it returns.
    const int chosen = runMenu(menu);
    if (selected == nullptr)
        return;
    switch (chosen)
    {
    case kBringToFront: player.bringToFront(selected); break;
    case kSendToBack: player.sendToBack(selected); break;
    // deleteSelected reports its own edit, so there is nothing more to do here.
    case kDelete: deleteSelected(); return;
    // A dismissed menu (0) does nothing.
    default: return;
    }
    // The preview controls never keep the focus: arrows must reach the overlay.
    grabKeyboardFocus();
    changed();
    // chosen can only be one of the two restack items here, which picks the step name.
    listener.designEdited({ chosen == kBringToFront ? designedit::kBringToFront : designedit::kSendToBack });
}

void CGUIEditorMask::showAddMenu(juce::Point<int> at)
{
    juce::PopupMenu menu;
    menu.addSectionHeader(kAddComponent);
    for (const auto id : newcontrol::kMenuOrder)
        menu.addItem(id, newcontrol::menuText(id));
    const int chosen = runMenu(menu);
    auto control = newcontrol::create((newcontrol::MenuId) chosen, player.getKeyboardState());
    if (control == nullptr)
        return;
    control->setTopLeftPosition(at);
    // Like reloaded controls, a new control never takes the focus from the overlay.
    control->setWantsKeyboardFocus(false);
    // The raw pointer is taken before ownership moves into the player, so the control can be
    // selected afterwards.
    juce::Component* raw = control.get();
    player.addControl(std::move(control), newcontrol::kindFor((newcontrol::MenuId) chosen));
    select(raw);
    changed();
    listener.designEdited({ designedit::kAddControl });
}

void CGUIEditorMask::deleteSelected()
{
    if (selected == nullptr)
        return;
    // The selection is cleared before deletion so the panel's rows for the control are dropped
    // while it still exists.
    juce::Component* doomed = selected;
    select(nullptr);
    player.deleteControl(doomed);
    changed();
    listener.designEdited({ designedit::kDeleteControl });
}

void CGUIEditorMask::moveSelectedTo(int x, int y)
{
    const int w = selected->getWidth(), h = selected->getHeight();
    // keepX is kKeepInside capped at the width; x runs from keepX - w to player width - keepX, so
    // a 20-wide control in a 300-wide player is kept within -16..296.
    const int keepX = juce::jmin(kKeepInside, w), keepY = juce::jmin(kKeepInside, h);
    // The jmax keeps the upper limit from falling below the lower one when the player is very
    // narrow.
    x = juce::jlimit(keepX - w, juce::jmax(keepX - w, player.getWidth() - keepX), x);
    y = juce::jlimit(keepY - h, juce::jmax(keepY - h, player.getHeight() - keepY), y);
    selected->setTopLeftPosition(x, y);
}

void CGUIEditorMask::mouseDrag(const juce::MouseEvent& e)
{
    if (selected == nullptr || dragMode == noDrag)
        return;
    const int mx = e.x, my = e.y;
    const int ox = pressBounds.getX(), oy = pressBounds.getY();
    const int ow = pressBounds.getWidth(), oh = pressBounds.getHeight();
    const int cx = selected->getX(), cy = selected->getY();
    switch (dragMode)
    {
    // Left and top edges keep the opposite edge where it was at the press; with ox 10, ow 20 and
    // the mouse at 5 the width becomes 25, and abs keeps it from going negative when the mouse
    // passes that edge.
    case leftEdge: selected->setBounds(mx, oy, std::abs(ox + ow - mx), oh); break;
    // Right and bottom edges keep the current top-left and stretch to the mouse: at x 10 with the
    // mouse at 40 the width becomes 30.
    case rightEdge: selected->setBounds(cx, cy, std::abs(mx - cx), selected->getHeight()); break;
    case topEdge: selected->setBounds(ox, my, ow, std::abs(oy + oh - my)); break;
    case bottomEdge: selected->setBounds(cx, cy, selected->getWidth(), std::abs(my - cy)); break;
    // The offset is measured from the press and applied to the bounds at the press, so each drag
    // step starts from the same place.
    case moveControl: moveSelectedTo(ox + (mx - pressX), oy + (my - pressY)); break;
    default: break;
    }
    // The step is recorded at mouse up.
    changed();
}

void CGUIEditorMask::mouseUp(const juce::MouseEvent&)
{
    // std::exchange ends the drag and keeps which kind it was.
    const int finished = std::exchange(dragMode, noDrag);
    // A drag is one edit: it becomes a step when the button goes up.
    if (finished != noDrag && selected != nullptr && selected->getBounds() != pressBounds)
        listener.designEdited({ finished == moveControl ? designedit::kMoveControl : designedit::kResizeControl });
}

bool CGUIEditorMask::keyPressed(const juce::KeyPress& key)
{
    if (selected == nullptr)
        return false;
    const auto mods = key.getModifiers();
    // Shortcuts (undo, redo, save) reach the application's commands.
    if (mods.isCtrlDown() || mods.isCommandDown())
        return false;
    // Shift or Alt with a key makes no move but is still taken below.
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    const int code = key.getKeyCode();
    juce::Component* const nudged = selected;
    bool edited = plain;
    if (plain && code == juce::KeyPress::leftKey)
        moveSelectedTo(selected->getX() - 1, selected->getY());
    else if (plain && code == juce::KeyPress::rightKey)
        moveSelectedTo(selected->getX() + 1, selected->getY());
    else if (plain && code == juce::KeyPress::upKey)
        moveSelectedTo(selected->getX(), selected->getY() - 1);
    else if (plain && code == juce::KeyPress::downKey)
        moveSelectedTo(selected->getX(), selected->getY() + 1);
    else if (plain && code == juce::KeyPress::deleteKey)
    {
        deleteSelected();
        return true;
    }
    else
        edited = false;
    // Every key without Ctrl or Command is consumed while a control is selected, so none of them
    // goes further up.
    repaint();
    listener.controlChanged();
    // Each press reports an edit; presses in one run share a gesture, which lets them make one
    // step.
    if (edited)
        listener.designEdited({ designedit::kMoveControl, this, nudgeGesture(nudged) });
    return true;
}

int CGUIEditorMask::nudgeGesture(juce::Component* control)
{
    // Presses on the same control in quick succession are one move.
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction gives the right interval even across a wrap of the counter; presses 400
    // ms apart on one control share a gesture, 1200 ms apart do not.
    if (control != nudgeControl || now - lastNudgeMs > kNudgeRunMs)
        nudgeRun = designedit::newGesture();
    nudgeControl = control;
    lastNudgeMs = now;
    return nudgeRun;
}

void CGUIEditorMask::changed()
{
    repaint();
    listener.controlChanged();
}

void CGUIEditorMask::paint(juce::Graphics& g)
{
    for (auto* control : player.getControls())
    {
        // Every control is outlined, and the selected one gets kSelectedOutline.
        g.setColour(juce::Colour(control == selected ? kSelectedOutline : kOutline));
        g.drawRect(control->getBounds().toFloat(), kOutlineThickness);
    }
}

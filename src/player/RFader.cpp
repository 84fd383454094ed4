/*
 * Draws a thumb image at a point along the fader's length given by a 0..1 value, and lets the
 * mouse change it. Pressing on the thumb starts a relative drag, clicking elsewhere jumps on
 * release, double-click restores the default, and the wheel steps the value. Every change goes
 * through setValue, which clamps, repaints and tells the listener. travel, thumbOffset and valueAt
 * convert between the value and the thumb's pixel edge, inverted when vertical so that 1 is at the
 * top.
 */
#include "player/RFader.h"

#include <cmath>

RFader::RFader() = default;

void RFader::setThumbImage(const juce::Image& image)
{
    thumb = image;
    // A double-resolution thumb is drawn at half its pixel size in each direction.
    doubleRes = image.isValid() && (bool) image.getProperties()->getWithDefault("2x", false);
    repaint();
}

void RFader::setVertical(bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    repaint();
}

void RFader::setValue(float v, bool final)
{
    // An unchanged value or NaN returns early, so the listener hears nothing for it.
    if (v == value || std::isnan(v))
        return;
    value = juce::jlimit(0.0f, 1.0f, v);
    repaint();
    if (listener != nullptr)
        listener->faderChanged(this, final);
}

int RFader::thumbWidth() const
{
    return thumb.isValid() ? thumb.getWidth() / (doubleRes ? 2 : 1) : 0;
}

int RFader::thumbHeight() const
{
    return thumb.isValid() ? thumb.getHeight() / (doubleRes ? 2 : 1) : 0;
}

int RFader::travel() const
{
    return vertical ? getHeight() - thumbHeight() : getWidth() - thumbWidth();
}

int RFader::thumbOffset() const
{
    // For example, with a vertical fader of height 100 and a 20 px thumb, travel is 80, and a
    // value of 0.25 puts the thumb's top edge at 60.
    return vertical ? (int) ((float) travel() * (1.0f - value)) : (int) ((float) travel() * value);
}

float RFader::valueAt(float offset) const
{
    const int t = travel();
    if (t <= 0)
        return value;
    // This is the inverse of thumbOffset. For example, vertical with travel 80, an offset of 60
    // gives 1 - 0.75 = 0.25.
    return vertical ? 1.0f - offset / (float) t : offset / (float) t;
}

void RFader::mouseDown(const juce::MouseEvent& e)
{
    const int pos = vertical ? juce::roundToInt(e.position.y) : juce::roundToInt(e.position.x);
    const int edge = thumbOffset();
    const int length = vertical ? thumbHeight() : thumbWidth();
    // The hit test includes both thumb edges. A press outside the thumb is handled in mouseUp
    // instead.
    if (pos >= edge && pos <= edge + length)
    {
        dragOrigin = edge;
        dragging = true;
    }
}

void RFader::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const float moved = vertical ? e.position.y - e.mouseDownPosition.y : e.position.x - e.mouseDownPosition.x;
    // Adds the mouse movement to the thumb's edge at press time, so the thumb keeps its place
    // under the pointer rather than jumping to it.
    setValue(valueAt((float) juce::roundToInt((float) dragOrigin + moved)), false);
}

void RFader::mouseUp(const juce::MouseEvent& e)
{
    // For a click off the thumb, the value is taken as if the thumb's edge sat at the release
    // point.
    if (!dragging)
        setValue(valueAt(vertical ? e.position.y : e.position.x), true);
    dragging = false;
}

void RFader::mouseDoubleClick(const juce::MouseEvent&)
{
    setValue(defaultValue, true);
}

void RFader::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    float step = wheel.deltaY;
    // A horizontal fader prefers sideways wheel movement when there is any. Otherwise deltaY is
    // used.
    if (!vertical && std::abs(wheel.deltaX) > 0.001f)
        step = wheel.deltaX;
    setValue(value + step, true);
}

void RFader::paint(juce::Graphics& g)
{
    // isEnabled() is false when any parent is disabled too.
    if (!thumb.isValid() || !isEnabled())
        return;
    const int tw = thumbWidth(), th = thumbHeight();
    if (vertical)
        g.drawImage(thumb, 0, thumbOffset(), tw, th, 0, 0, thumb.getWidth(), thumb.getHeight());
    else
        g.drawImage(thumb, thumbOffset(), 0, tw, th, 0, 0, thumb.getWidth(), thumb.getHeight());
}

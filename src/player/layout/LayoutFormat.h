#pragma once

#include <cstdint>

// Names and numbers of the player layout document that reader, writer,
// preview and tool share. GUI-free.
namespace layout
{
// A control's attributes other than position and size are named by these
// numbers (the attribute name is the number in decimal).
enum class PropertyId
{
    image = 1,
    action = 2,
    option = 3,
    range = 4,
    justification = 5,
    fontName = 6,
    fontSize = 7,
    text = 8,
    groups = 9,
    note = 10,
    frames = 11
};

// The kinds of control a layout holds. Buttons and knobs each have two
// variants that share one element name.
enum class ControlKind
{
    label,
    textButton,
    imageButton,
    drawnKnob,
    filmStripKnob,
    combo,
    keyboard,
    fader,
    levelMeter,
    vuMeter
};

// The element that stores the kind: "label", "button", "knob", ...
const char* elementName(ControlKind kind);
// The kind's name in the editor ("Custom Knob", "Level Meter", ...).
const char* kindName(ControlKind kind);
// Kinds that may name an embedded image in property 1.
bool drawsImage(ControlKind kind);
bool isButton(ControlKind kind);
bool isKnob(ControlKind kind);
bool isMeter(ControlKind kind);

// A colour the layout stores: the framework's colour identifier, and the
// attribute (identifier + 100) that holds it as hexadecimal ARGB text.
struct LayoutColour
{
    int colourId;
    const char* attribute;
    const char* label; // its row in the editor
};
// The fixed colour list, in the order reader and writer walk it.
constexpr int kColourCount = 15;
extern const LayoutColour kColours[kColourCount];

// Framework colour identifiers the layout refers to by value.
constexpr int kThemeColourId = 0x1001200;           // Slider::backgroundColourId
constexpr int kPopupHighlightColourId = 0x1000900;  // PopupMenu::highlightedBackgroundColourId
constexpr int kPopupHighlightTextId = 0x1000800;    // PopupMenu::highlightedTextColourId
constexpr uint32_t kDefaultThemeColour = 0xffd3d3d3;

// Reading defaults and limits. Sizes from outside files are clamped so that
// nothing downstream allocates or divides on an absurd value.
constexpr int kDefaultPlayerWidth = 600;
constexpr int kDefaultPlayerHeight = 250;
constexpr int kMinPlayerSide = 1;
constexpr int kMaxPlayerSide = 8192;
constexpr int kMaxControlSide = 8192;
// Positions stay well inside int range so bounds arithmetic cannot overflow.
constexpr int kMaxControlOffset = 1 << 20;
constexpr int kDefaultControlSide = 50;
constexpr double kDefaultFontSize = 12.0;
constexpr double kMaxFontSize = 1024.0;
constexpr const char* kDefaultFontName = "<Sans-Serif>";
constexpr int kDefaultButtonNote = 60;

// The instrument file's limit for the layout text (it keeps one byte for the NUL).
constexpr std::size_t kMaxLayoutBytes = 52428800 - 1;
// The document is player > images > image; nothing needs deeper nesting.
constexpr int kMaxElementDepth = 3;
// Embedded and skin images: refused before decoding beyond these.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = 64ll * 1024 * 1024;

// Sizes of the built-in images (the preview draws their pixels).
struct ImageSize
{
    int width;
    int height;
};
constexpr ImageSize kBuiltInBackground { 593, 242 };
constexpr ImageSize kBuiltInButtonStrip { 34, 17 };
constexpr ImageSize kBuiltInFaderThumb { 31, 34 };
constexpr ImageSize kBuiltInMeter { 2, 14 };
constexpr ImageSize kBuiltInVuStrip { 100, 6000 };

// The id of an image: the string hash of the path the designer picked,
// hash = hash * 31 + code point over the path's code points, 32-bit wrap.
int32_t imageId(const char* utf8Path);
} // namespace layout

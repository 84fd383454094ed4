/*
 * Draws one progress line on stderr and rewrites it with a carriage return. The constructor
 * decides once whether drawing is on; update throttles, then repaints the bar, the percentage and
 * a tail-trimmed label; clear blanks the line and resets the throttle. The destructor calls clear,
 * so a bar that goes out of scope leaves no partial line behind.
 */
#include "ProgressBar.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace orvel
{
namespace
{
constexpr int kBarWidth = 30;
constexpr size_t kLabelWidth = 40;
constexpr double kRedrawMs = 50.0;
} // namespace

ProgressBar::ProgressBar()
{
    const char* forced = std::getenv("ORVEL_PROGRESS");
    // ORVEL_PROGRESS wins whenever it is set: "1" forces drawing and any other value turns it off;
    // without it, drawing follows whether descriptor 2 (stderr) is a terminal.
    enabled = forced != nullptr ? std::strcmp(forced, "1") == 0 : isatty(2) != 0;
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update(float fraction, const std::string& label)
{
    if (!enabled)
        return;
    const int percent = (int) (std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
    const double now = platform::millisecondClock();
    // A redraw is skipped only when the percentage is unchanged and less than 50 ms have passed,
    // so a new percentage always draws at once.
    if (percent == lastPercent && now - lastDraw < kRedrawMs)
        return;
    lastPercent = percent;
    lastDraw = now;

    // For example, 45% gives 45*30/100 = 13 '#' and 17 '.'.
    const int filled = percent * kBarWidth / 100;
    std::string shown = label;
    if (shown.size() > kLabelWidth)
        shown = "..." + shown.substr(shown.size() - (kLabelWidth - 3));
    std::fprintf(stderr, "\r[%s%s] %3d%% %-*s", std::string((size_t) filled, '#').c_str(),
                 std::string((size_t) (kBarWidth - filled), '.').c_str(), percent, (int) kLabelWidth,
                 shown.c_str());
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::clear()
{
    if (!drawn)
        return;
    // Blanks 78 columns: 30 for the bar, 40 for the label and 8 for the brackets, the percentage
    // and the spaces, then returns to the start of the line.
    std::fprintf(stderr, "\r%*s\r", kBarWidth + (int) kLabelWidth + 8, "");
    std::fflush(stderr);
    drawn = false;
    // With lastPercent back at -1, the next update draws even when its percentage and timing match
    // the last draw.
    lastPercent = -1;
}
} // namespace orvel

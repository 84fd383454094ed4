#pragma once

#include <string>

namespace orvel
{
// A one-line progress bar on stderr for long jobs. Drawn only when stderr is a
// terminal (or ORVEL_PROGRESS=1 asks for it), so that piped error output holds
// only messages.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    // fraction 0..1; redraws at most a few dozen times a second.
    void update(float fraction, const std::string& label);
    // Clears the line before a message is printed or the job ends.
    void clear();

private:
    bool enabled;
    bool drawn = false;
    int lastPercent = -1;
    double lastDraw = -1.0e9;
};
} // namespace orvel

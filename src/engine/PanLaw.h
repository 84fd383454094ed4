#pragma once

#include <cmath>

// Linear balance: the side the pan points away from is turned down.
inline void balancePanGains(float pan, float& left, float& right) noexcept
{
    if (!std::isfinite(pan))
        pan = 0.0f; // from a damaged file: centred
    if (pan <= 0.0f)
    {
        left = 1.0f;
        right = 1.0f + pan;
    }
    else
    {
        right = 1.0f;
        left = 1.0f - pan;
    }
}

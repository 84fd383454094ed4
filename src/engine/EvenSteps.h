#pragma once

// A position that advances by a constant increment in double precision,
// p[k + 1] = p[k] + inc, computed without the chain of additions.
//
// While every sum lands in one binade [2^e, 2^(e+1)), all of them round to the
// same grid (spacing 2^(e-52)), and p[k] + inc rounds to p[k] + step, step being
// inc rounded to that grid (unless inc lies exactly halfway between two grid
// points: then round-half-even alternates, and no closed form is offered).
// So p[k] = p[0] + k * step, and that expression is exact: k * step and the sum
// are multiples of the spacing below 2^(e+1). A voice's run then computes each
// sample's position on its own instead of waiting for the previous one, with
// exactly the values the chain gives.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace evensteps
{
struct Steps
{
    double start = 0.0;
    double step = 0.0;
    // at(k) equals the chain's p[k] for 0 <= k <= reach; reach 0 offers nothing.
    int reach = 0;

    double at(int k) const noexcept { return start + (double) k * step; }
};

// The closed form of the chain from `start` by `inc`, for up to `most` steps.
inline Steps of(double start, double inc, int most) noexcept
{
    Steps s;
    s.start = start;
    if (!(start >= std::numeric_limits<double>::min()) || !(start < std::numeric_limits<double>::max())
        || !(inc > 0.0) || most < 1)
        return s;
    const double binadeStart = std::bit_cast<double>(std::bit_cast<uint64_t>(start) & 0x7ff0000000000000ull);
    const double binadeEnd = binadeStart * 2.0;
    const double spacing = binadeStart * 0x1p-52;
    const double first = start + inc;
    if (!(first < binadeEnd))
        return s;
    // Both exact: first and start lie on the grid, and step is within half a
    // spacing of inc (Sterbenz).
    s.step = first - start;
    if (std::fabs(inc - s.step) == 0.5 * spacing)
        return s;
    if (s.at(most) < binadeEnd)
    {
        s.reach = most;
        return s;
    }
    int k = (int) std::fmin((binadeEnd - start) / s.step, (double) most);
    while (k > 0 && !(s.at(k) < binadeEnd))
        --k;
    while (k < most && s.at(k + 1) < binadeEnd)
        ++k;
    s.reach = k;
    return s;
}

// How many of k = 0 .. most - 1 have at(k + offset) < limit (a leading run:
// at() never decreases).
inline int leadingBelow(const Steps& s, double limit, int offset, int most) noexcept
{
    if (most <= 0)
        return 0;
    if (s.at(most - 1 + offset) < limit)
        return most;
    int k = 0;
    if (s.step > 0.0)
    {
        const double estimate = (limit - s.start) / s.step - (double) offset;
        k = (int) std::fmax(0.0, std::fmin(std::ceil(estimate), (double) most));
    }
    while (k > 0 && !(s.at(k - 1 + offset) < limit))
        --k;
    while (k < most && s.at(k + offset) < limit)
        ++k;
    return k;
}
} // namespace evensteps

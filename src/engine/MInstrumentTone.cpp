// MInstrument's per-sample tone stages: LFO destinations, the main-pair filter
// and effects, and output limiting. Audio thread.

#include "model/MInstrument.h"

#include "engine/EffectChain.h"
#include "engine/PanLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
enum LfoDestination
{
    lfoToPitch = 1, // read by the voices from lfoValue
    lfoToExpression = 2,
    lfoToPan = 3
};
} // namespace

void MInstrument::advanceLfo() noexcept
{
    lfoValue = lfo.next();
    // A depth that is no finite number comes from a damaged file: no modulation.
    const float depth = std::isfinite(params.lfoDepth) ? params.lfoDepth : 0.0f;
    switch (params.lfoDest)
    {
        case lfoToExpression:
            // Replaces the smoothed gain: volume and expression wait meanwhile.
            masterGain = std::fabs(lfoValue * depth * 0.5f + 0.5f);
            break;
        case lfoToPan:
        {
            const float t = lfoValue * depth;
            params.pan = t;
            balancePanGains(t, panGainLeft, panGainRight);
            break;
        }
        default:
            break;
    }
}

void MInstrument::processMainPair(float& left, float& right) noexcept
{
    if (params.filterType > 0)
        filter.process(left, right);
    effects->processSample(left, right);
}

void MInstrument::limitOutputs(float* const* outputs, int outputCount, int sample) noexcept
{
    if (params.outputLimiting == 0)
        return;
    for (int c = 0; c < outputCount; ++c)
        if (outputs[c] != nullptr)
            outputs[c][sample] = std::clamp(outputs[c][sample], -1.0f, 1.0f);
}

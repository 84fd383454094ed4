#include "model/SampleZone.h"

#include "engine/MSoundFile.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SampleZone::SampleZone(MInstrument* instrument) : owner(instrument)
{
    std::memset(&params, 0, sizeof(params));
}

SampleZone::~SampleZone() = default;

const std::string& SampleZone::samplePath() const
{
    static const std::string none;
    return soundFile != nullptr ? soundFile->path() : none;
}

namespace
{
// One-pole coefficient that reaches the segment's goal after `ms` milliseconds
// (with the voice's overshooting targets).
float timeCoefficient(float ms, float rate)
{
    return (float) (1.0 - std::exp(-1.0 / ((double) ms * rate / 1000.0)));
}
} // namespace

void SampleZone::computeEnvelope()
{
    const float rate = owner->getSampleRate();
    const GroupParams* g = parentGroup != nullptr ? &parentGroup->params : nullptr;

    float attack = params.attack, decay = params.decay, release = params.release;
    float sustainDb = params.sustain;
    if (g != nullptr)
    {
        attack *= g->attack;
        decay *= g->decay;
        release *= g->release;
        sustainDb += 30.0f * (g->sustain - 1.0f);
    }
    sustainDb = sustainDb < 0.0f ? sustainDb : 0.0f; // not a number (a damaged file) too
    if (sustainDb < 0.0f && decay == 0.0f)
        decay = 1.0f;
    if (release <= 0.0f && params.loopMode != 1)
        release = 1.0f;

    attackCoef = attack > 0.0f ? timeCoefficient(attack, rate) : 1.0f;
    decayCoef = decay > 0.0f ? timeCoefficient(decay, rate) : 0.0f;
    releaseCoef = release > 0.0f ? timeCoefficient(release, rate) : 0.0f;
    sustainGain = (float) std::pow(10.0, sustainDb / 20.0);

    if (g != nullptr)
        gainLinear = g->gain <= -30.0f ? 0.0f : (float) std::pow(10.0, (params.gain + g->gain) / 20.0);
    else
        gainLinear = (float) std::pow(10.0, params.gain / 20.0);
    // Gains and pans that are no finite number come only from damaged files:
    // such a zone stays silent, centred, rather than poisoning the mix.
    if (!std::isfinite(gainLinear))
        gainLinear = 0.0f;

    float pan = params.pan + (g != nullptr ? g->pan : 0.0f);
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    if (pan <= 0.0f)
    {
        panLeft = 1.0f;
        panRight = 1.0f + pan;
    }
    else
    {
        panRight = 1.0f;
        panLeft = 1.0f - pan;
    }
}

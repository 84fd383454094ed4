#include "engine/PitchDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
// A window counts as periodic when its normalised difference dips below this.
constexpr float kThreshold = 0.2f;
// Windows whose periods lie this close to the median agree.
constexpr float kAgreementCents = 35.0f;
constexpr int kMaxWindows = 6;
// The analysis starts this long after the attack peak.
constexpr double kAfterPeakSeconds = 0.02;
// The attack peak is looked for in this first part of the recording.
constexpr double kPeakSearchSeconds = 1.0;
// Windows this far below the peak (about -50 dB) are decayed tail, not analysed.
constexpr float kTailLevel = 0.003f;
// The dip is fitted over this fraction of the period on either side.
constexpr double kFitFraction = 0.05;
// Highest multiple of the period used to refine it.
constexpr int kMaxMultiple = 32;

float centsBetween(float a, float b) { return 1200.0f * std::log2(a / b); }
} // namespace

int PitchEstimate::midiNote() const
{
    if (!pitched || frequency <= 0.0f)
        return -1;
    return std::clamp((int) std::lround(69.0 + 12.0 * std::log2(frequency / 440.0)), 0, 127);
}

float PitchEstimate::cents() const
{
    if (!pitched || frequency <= 0.0f)
        return 0.0f;
    return (float) (100.0 * (69.0 + 12.0 * std::log2(frequency / 440.0) - midiNote()));
}

PitchDetector::PitchDetector(double sampleRate) : rate(sampleRate > 0.0 ? sampleRate : 44100.0)
{
    minLag = std::max(2, (int) std::floor(rate / kMaxFrequency));
    maxLag = (int) std::ceil(rate / kMinFrequency);
    window = maxLag;
    correlation.resize((size_t) maxLag + 1);
    difference.resize((size_t) maxLag + 1);
}

PitchEstimate PitchDetector::analyse(const float* mono, int64_t frames)
{
    const int span = windowSpan();
    if (mono == nullptr || frames < span)
        return {};
    const int64_t searchEnd = std::min<int64_t>(frames, (int64_t) (rate * kPeakSearchSeconds));
    int64_t peakAt = 0;
    float peak = 0.0f;
    for (int64_t i = 0; i < searchEnd; ++i)
        if (std::abs(mono[i]) > peak)
            peak = std::abs(mono[i]), peakAt = i;
    if (peak < 1.0e-5f)
        return {};

    int64_t start = peakAt + (int64_t) (rate * kAfterPeakSeconds);
    if (start + span > frames)
        start = frames - span;
    const int hop = span / 2;

    std::vector<FrameResult> periodic;
    int analysed = 0;
    for (int w = 0; w < kMaxWindows && start + (int64_t) w * hop + span <= frames; ++w)
    {
        const float* x = mono + start + (int64_t) w * hop;
        double energy = 0.0;
        for (int j = 0; j < span; ++j)
            energy += (double) x[j] * x[j];
        if (std::sqrt(energy / span) < peak * kTailLevel)
            break;
        ++analysed;
        if (const auto r = analyseFrame(x))
            periodic.push_back(*r);
    }
    if (periodic.empty())
        return {};

    std::vector<float> periods;
    for (const auto& r : periodic)
        periods.push_back(r.period);
    std::nth_element(periods.begin(), periods.begin() + (long) periods.size() / 2, periods.end());
    const float median = periods[periods.size() / 2];
    int agreeing = 0;
    double logPeriods = 0.0, aperiodicity = 0.0;
    for (const auto& r : periodic)
        if (std::abs(centsBetween(r.period, median)) < kAgreementCents)
        {
            ++agreeing;
            logPeriods += std::log(r.period);
            aperiodicity += r.aperiodicity;
        }
    // Most windows must agree: noise is sometimes periodic by chance, a sweep is
    // periodic everywhere but at different pitches.
    if (agreeing * 2 <= analysed || agreeing < std::min(2, analysed))
        return {};
    PitchEstimate estimate;
    estimate.pitched = true;
    estimate.frequency = (float) (rate / std::exp(logPeriods / agreeing));
    estimate.confidence = (float) agreeing / (float) analysed * (1.0f - (float) (aperiodicity / agreeing));
    return estimate;
}

std::optional<PitchDetector::FrameResult> PitchDetector::analyseFrame(const float* x)
{
    // Difference d(lag) = e(0) + e(lag) - 2 r(lag) over `window` samples, with the
    // correlation r accumulated one sample at a time as vector multiply-adds.
    std::fill(correlation.begin(), correlation.end(), 0.0f);
    for (int j = 0; j < window; ++j)
        juce::FloatVectorOperations::addWithMultiply(correlation.data(), x + j, x[j], maxLag + 1);

    double windowEnergy = 0.0;
    for (int j = 0; j < window; ++j)
        windowEnergy += (double) x[j] * x[j];
    if (windowEnergy <= 1.0e-12)
        return std::nullopt;
    double shiftedEnergy = windowEnergy;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        if (lag > 0)
            shiftedEnergy += (double) x[lag + window - 1] * x[lag + window - 1] - (double) x[lag - 1] * x[lag - 1];
        difference[(size_t) lag] = (float) std::max(0.0, windowEnergy + shiftedEnergy - 2.0 * correlation[(size_t) lag]);
    }

    // Cumulative-mean normalisation, in place of the correlation (no longer needed).
    std::vector<float>& normalised = correlation;
    normalised[0] = 1.0f;
    double sum = 0.0;
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        sum += difference[(size_t) lag];
        normalised[(size_t) lag] = sum > 0.0 ? (float) (difference[(size_t) lag] * lag / sum) : 1.0f;
    }

    // The first dip below the threshold, followed down to its bottom: the
    // shortest period, so never an octave below.
    int lag = minLag;
    while (lag < maxLag && normalised[(size_t) lag] >= kThreshold)
        ++lag;
    if (lag >= maxLag)
        return std::nullopt;
    while (lag + 1 < maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
        ++lag;

    const int fitWidth = std::max(1, (int) std::lround(lag * kFitFraction));
    float period = refineAround(lag, 1, fitWidth);
    // The dip at a multiple of the period has the same sub-sample error spread
    // over k periods: short periods (high notes) gain most.
    const int multiple = std::min(kMaxMultiple, (int) ((maxLag - 4) / period));
    if (multiple >= 2)
    {
        const int reach = 1 + multiple / 8;
        const int centre = (int) std::lround(period * multiple);
        if (centre + reach < maxLag)
        {
            const float refined = refineAround(centre, reach, fitWidth) / (float) multiple;
            if (std::abs(centsBetween(refined, period)) < kAgreementCents)
                period = refined;
        }
    }
    return FrameResult { period, normalised[(size_t) lag] };
}

float PitchDetector::refineAround(int lag, int reach, int halfWidth) const
{
    int best = lag;
    for (int l = std::max(1, lag - reach); l <= std::min(maxLag - 1, lag + reach); ++l)
        if (difference[(size_t) l] < difference[(size_t) best])
            best = l;
    // A least-squares parabola through the raw difference around the dip (the
    // normalised one leans with its slope). Over a tenth of a period the dip is
    // a parabola and the fit averages out noise; a second fit centred on the
    // first vertex keeps the window symmetric.
    double vertex = best;
    for (int pass = 0; pass < 2; ++pass)
    {
        const int centre = (int) std::lround(vertex);
        const int from = std::max(1, centre - halfWidth), to = std::min(maxLag, centre + halfWidth);
        if (centre - from != to - centre || to - from < 2)
            break;
        double s2 = 0.0, s4 = 0.0, sy = 0.0, suy = 0.0, su2y = 0.0;
        const int n = to - from + 1;
        for (int l = from; l <= to; ++l)
        {
            const double u = l - centre, u2 = u * u, y = difference[(size_t) l];
            s2 += u2, s4 += u2 * u2, sy += y, suy += u * y, su2y += u2 * y;
        }
        const double a = (n * su2y - s2 * sy) / (n * s4 - s2 * s2);
        const double b = suy / s2;
        if (!(a > 0.0))
            break;
        vertex = centre + std::clamp(-b / (2.0 * a), (double) -halfWidth, (double) halfWidth);
    }
    return (float) vertex;
}

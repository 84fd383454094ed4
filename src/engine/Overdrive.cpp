/*
 * Implements one channel of the distortion and its cabinet stage. Each input sample is upsampled
 * eightfold along a straight line, scaled by the smoothed gain, passed through a second-order
 * drive filter whose coefficients follow the drive, and shaped by an interpolated lookup curve.
 * The shaped signal is then low-passed by a one-pole filter. Only the last of the eight results is
 * kept and blended with the dry input by the smoothed mix. Cabinet processing is separate: a block
 * convolver fed one sample at a time.
 */
#include "engine/Overdrive.h"

#include "engine/DspTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

Overdrive::Overdrive()
{
    // Each smoother ramps to a target over 441 steps; gain advances eight steps per input sample,
    // mix one, drive one per setDrive call.
    driveSmoother.reset(smoothingSteps);
    gainSmoother.reset(smoothingSteps);
    mixSmoother.reset(smoothingSteps);
    designDecimationFilter(driveRate);

    impulse.resize(kCabinetImpulseSize);
    std::memcpy(impulse.data(), kCabinetImpulse, sizeof(kCabinetImpulse));
    cabinet.init(headBlockSize, tailBlockSize, impulse.data(), impulse.size());
}

void Overdrive::setSampleRate(double rate) noexcept
{
    (void) rate; // the drive filter follows the new rate at the next drive change
    designDecimationFilter(driveRate);
}

void Overdrive::setCabinetImpulse(const std::vector<float>& response)
{
    impulse.resize(response.size());
    std::copy(response.begin(), response.end(), impulse.data());
    cabinet.init(headBlockSize, tailBlockSize, impulse.data(), impulse.size());
}

void Overdrive::setDrive(float drive, double rate) noexcept
{
    driveSmoother.setTargetValue(drive);
    const float smoothed = driveSmoother.getNextValue();
    // Coefficients are redesigned only when the smoothed drive moved, so a settled drive costs
    // nothing per call.
    if (smoothed == lastDrive)
        return;
    lastDrive = smoothed;
    designPreFilter(drive, rate);
}

void Overdrive::designPreFilter(float drive, double rate) noexcept
{
    driveRate = rate;
    // Drive 0 gives r = 1,004,700 and drive 1 gives r = 4,700; values above 1 act as 1, negatives
    // and NaN as 0.
    const double d = drive >= 0.0f ? std::min((double) drive, 1.0) : 0.0; // NaN too
    const double r = (1.0 - d) * 1000000.0 + 4700.0;
    const double c = 47e-9;
    const double tauA = r * c + 10e-12 * 1e6;
    const double tauB = c * 1e6 + tauA;
    const double tauC = 10e-12 * c * r * 1e6;
    // Bilinear transform at the oversampled rate: at 44.1 kHz, k = 2 × 8 × 44100 = 705,600.
    const double k = 2.0 * oversampling * rate;
    const double k2 = k * k;
    const double in0 = 1.0 + tauB * k + tauC * k2;
    const double in1 = 2.0 - 2.0 * tauC * k2;
    const double in2 = 1.0 - tauB * k + tauC * k2;
    const double out0 = 1.0 + tauA * k + tauC * k2;
    const double out1 = in1;
    const double out2 = 1.0 - tauA * k + tauC * k2;
    c0 = (float) (in0 / out0);
    c1 = (float) (in1 / out0);
    c2 = (float) (in2 / out0);
    d1 = (float) (out1 / out0);
    d2 = (float) (out2 / out0);
}

void Overdrive::designDecimationFilter(double rate) noexcept
{
    // Bilinear one-pole at half the base rate, for the oversampled rate.
    const double g = 1.0 / std::tan(std::numbers::pi * 0.5 * rate / (oversampling * rate));
    // The rate cancels, so g = 1/tan(pi/16) ≈ 5.03 at any rate, giving decimationB ≈ 0.166 and
    // decimationA1 ≈ -0.668.
    decimationB = (float) (1.0 / (1.0 + g));
    decimationA1 = (float) ((1.0 - g) / (1.0 + g));
}

float Overdrive::shape(float y) noexcept
{
    if (!(y >= -4.5f)) // also NaN
        y = -4.5f;
    else if (y > 4.5f)
        y = 4.5f;
    // After the clamp t lies in [500, 9500]; y = 0 lands on t = 5000.
    const float t = 1000.0f * y + 5000.0f;
    const int j = std::clamp((int) std::floor(t), 0, kOverdriveCurveSize - 4);
    const float f = t - (float) j;
    const float* p = kOverdriveCurve + j;
    // p[1] holds the curve at integer t; otherwise p[1] and p[2] bracket t. For y = 0.0012: t =
    // 5001.2, j = 5001, f ≈ 0.2, z ≈ -0.3.
    if (f == 0.0f)
        return p[1];
    // 4-point, 3rd-order polynomial optimised for 2x oversampling.
    const float z = f - 0.5f;
    const float even1 = p[2] + p[1], odd1 = p[2] - p[1];
    const float even2 = p[3] + p[0], odd2 = p[3] - p[0];
    const float k0 = even1 * 0.45868972f + even2 * 0.04131402f;
    const float k1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
    const float k2 = even1 * -0.246185f + even2 * 0.24614027f;
    const float k3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
    return ((k3 * z + k2) * z + k1) * z + k0;
}

float Overdrive::processSample(float x) noexcept
{
    const float step = (x - previousInput) / (float) oversampling;
    for (int i = 1; i <= oversampling; ++i)
    {
        // The last sub-sample (i = oversampling) equals x itself.
        const float u = previousInput + step * (float) i;
        const float v = 1.5f * gainSmoother.getNextValue() * u;
        const float y = c1 * x1 + c0 * v + c2 * x2 - d1 * y1 - d2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;

        const float s = shape(y);
        const float z = decimationB * s + decimationB * decimationIn - decimationA1 * decimationOut;
        decimationIn = s;
        decimationOut = z;
        subSamples[i - 1] = z;
    }
    previousInput = x;
    // The other seven sub-samples only advance the filters' state.
    const float out = subSamples[oversampling - 1];
    const float m = mixSmoother.getNextValue();
    // Mix 0 passes the input unchanged; mix 1 gives only the shaped signal, scaled by about 2.36.
    return (1.0f - m) * x + m * (out * outputScale * 0.38f);
}

float Overdrive::processCabinet(float x) noexcept
{
    // A net gain of 0.054 around the convolver, before the response's own gain.
    float sample = x * 0.02f;
    cabinet.process(&sample, &sample, 1);
    return sample * 2.7f;
}

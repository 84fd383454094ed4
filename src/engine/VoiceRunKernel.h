#pragma once

#include <cstdint>

// The inner loop of a voice over a run of samples whose bookkeeping is done:
// every read lies between frames 1 and last - 2 of `data`, the
// envelope of each sample is known and the channel gains are settled. The
// kernels compute exactly what the single-sample path computes for such a
// sample (interpolate, times envelope, times gain), bit for bit, whichever
// instruction set runs them.
struct VoiceRun
{
    const void* data;      // int16_t or float frames, interleaved by `stride`
    int32_t stride;        // values per stored frame
    // Where each sample reads: the whole part and the fraction (as the scalar
    // read rounds it) from these arrays; or, when `frame` is null, evenly
    // stepped: sample k reads at (start + (first + k) * step) - origin, which
    // lies below 2^31.
    const int64_t* frame;
    const float* fraction;
    double start, step, origin;
    int first;
    // Envelope of each sample; when null, `steadyEnvelope` for all of them.
    const float* envelope;
    float steadyEnvelope;
    float gainLeft, gainRight;
    int count;
    float* left;
    float* right;
};

using VoiceRunKernel = void (*)(const VoiceRun&) noexcept;

// Mixes a voice's channels into an output pair: out += voice x master x pan,
// sample by sample and rounded in that order; no buffer overlaps another.
struct VoiceMix
{
    float* left;
    float* right;
    const float* voiceLeft;
    const float* voiceRight;
    const float* master;
    const float* panLeft;
    const float* panRight;
    int count;
};

using VoiceMixKernel = void (*)(const VoiceMix&) noexcept;

namespace voicerun
{
// Instruction sets of the kernels: SSE2 runs on every x86-64 processor (and the
// same code compiles to plain float arithmetic elsewhere); AVX2 reads and
// interpolates four samples at once where the processor has it.
enum class Path
{
    automatic,
    sse2,
    avx2,
};

// The kernel for a quality 0..2 and a kind of data, on the path in use.
VoiceRunKernel kernel(int quality, bool int16, bool mono) noexcept;

// The mixing kernel on the path in use.
VoiceMixKernel mixer() noexcept;

// The path that kernel() takes: AVX2 when the processor has it, unless forced.
Path activePath() noexcept;
// For tests and benchmarks: forces a path (automatic undoes it). Returns false,
// changing nothing, when the path cannot run here.
bool forcePath(Path path) noexcept;

// Evenly stepped runs in fixed point. While the positions start + k * step lie
// in one binade they are exact multiples of its grid, 2^-52 of a frame or
// coarser; so over a base frame just below a pass of reads, a 64-bit integer
// with 52 fraction bits holds every read position exactly, and integer
// additions give each read's frame and fraction with exactly the values of the
// double arithmetic, without its conversions.
constexpr int kFractionBits = 52;
constexpr uint64_t kFractionMask = (uint64_t { 1 } << kFractionBits) - 1;
constexpr double kFixedOne = 0x1p52;
// Samples per pass, and the largest step: a pass's positions over its base,
// below 2 + 128 * 8 frames, fit the integer bits left.
constexpr int kPassSamples = 128;
constexpr double kMaxFixedStep = 8.0;
// Frames a pass may convert to packed stereo floats first (int16 and mono
// data): steps up to about four frames per sample; larger ones read in place.
constexpr int kPackedFrames = 516;

// Whether an evenly stepped run's positions (start + (first + k) * step) - origin
// are exact in double arithmetic and fit the fixed-point form.
bool fitsFixedPoint(const VoiceRun& run) noexcept;

// Where one pass of a fixed-point run reads: `base` is the frame just below
// its first read, `at` that read's position over `base` (52 fraction bits)
// and `frames` the frames from `base` that its reads and their taps span.
// Computed in the double arithmetic, which is exact for such runs. Shared by
// both instruction sets from this baseline-built file.
struct FixedPass
{
    int64_t base;
    uint64_t at;
    int frames;
};
FixedPass fixedPassAt(const VoiceRun& run, int from, int samples, uint64_t delta) noexcept;

// The part of a run from sample `from` on.
VoiceRun runFrom(const VoiceRun& run, int from) noexcept;

// Kernel tables, indexed by kernelIndex. The AVX2 table is null where it was
// not built (other processors, other compilers).
constexpr int kernelIndex(int quality, bool int16, bool mono) noexcept
{
    return quality * 4 + (int16 ? 2 : 0) + (mono ? 1 : 0);
}
constexpr int kKernelCount = 12;
const VoiceRunKernel* sse2Kernels() noexcept;
const VoiceRunKernel* avx2Kernels() noexcept;
VoiceMixKernel sse2Mixer() noexcept;
VoiceMixKernel avx2Mixer() noexcept; // null where avx2Kernels() is
} // namespace voicerun

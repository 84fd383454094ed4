/*
 * blockStarted and blockFinished bracket each audio callback, measuring wall time, thread CPU time
 * and waits against the block's duration. They update atomic figures that figures,
 * recentStallTimes and recentSilenceTimes read from any thread. reset only raises a flag; the
 * audio thread clears at its next blockStarted, so shareSum and the counters have a single writer.
 * noteStarted counts notes to schedule the optional injected stall.
 */
#include "editor/CAudioCallbackProbe.h"

#include "platform/Platform.h"
#include "platform/ThreadUsage.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
int stallPeriodFromEnvironment()
{
    const char* value = std::getenv(CAudioCallbackProbe::kStallEnvironment);
    // An unset, non-numeric or negative value gives 0, which disables the stall.
    return value != nullptr ? std::max(0, std::atoi(value)) : 0;
}
} // namespace

CAudioCallbackProbe::CAudioCallbackProbe() : stallEveryNotes(stallPeriodFromEnvironment())
{
}

void CAudioCallbackProbe::noteStarted() noexcept
{
    if (stallEveryNotes <= 0)
        return;
    const int64_t count = notesStarted.fetch_add(1, std::memory_order_relaxed) + 1;
    // With a period of 3, the 3rd, 6th and 9th note-ons each set stallPending, and the next block
    // then sleeps.
    if (count % stallEveryNotes == 0)
        stallPending.store(true, std::memory_order_release);
}

void CAudioCallbackProbe::blockStarted() noexcept
{
    if (resetRequested.exchange(false, std::memory_order_acq_rel))
        clearFigures();
    const auto usage = platform::currentThreadUsage();
    startCpuMs = usage.cpuMilliseconds;
    startWaits = usage.waits;
    startMs = platform::millisecondClock();

    if (stallEveryNotes > 0 && stallPending.exchange(false, std::memory_order_acq_rel))
    {
        bump(injected);
        // Sleeps for one block's length as last measured. Before any block has finished this is
        // 256 samples at 44.1 kHz, about 5.8 ms.
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(lastBlockMs));
    }
}

void CAudioCallbackProbe::blockFinished(const float* const* outputs, int numOutputs, int numSamples,
                                        double sampleRate) noexcept
{
    // The clock and the usage are read before the argument checks, so the measurement ends where
    // the callback's work ends.
    const double endMs = platform::millisecondClock();
    const auto usage = platform::currentThreadUsage();
    if (numSamples <= 0 || sampleRate <= 0.0)
        return;
    const double blockMs = 1000.0 * numSamples / sampleRate;
    lastBlockMs = blockMs;

    // At 48000 Hz a 512-sample block lasts about 10.67 ms, so a 12 ms callback gives a share of
    // 1.125 and counts as over budget.
    const double share = (endMs - startMs) / blockMs;
    // A negative reading is taken as unavailable: cpuShare becomes 0, and a negative waits reading
    // leaves waited false.
    const double cpuShare = usage.cpuMilliseconds >= 0.0 ? (usage.cpuMilliseconds - startCpuMs) / blockMs : 0.0;
    const bool waited = usage.waits >= 0 && usage.waits > startWaits;

    const int64_t n = blocks.load(std::memory_order_relaxed) + 1;
    shareSum += share;
    meanShare.store(shareSum / (double) n, std::memory_order_relaxed);
    peakShare.store(std::max(peakShare.load(std::memory_order_relaxed), share), std::memory_order_relaxed);
    peakCpuShare.store(std::max(peakCpuShare.load(std::memory_order_relaxed), cpuShare), std::memory_order_relaxed);
    if (share > 1.0)
    {
        bump(overBudget);
        if (waited || cpuShare > 1.0)
            noteTime(stallTimes, stalls, endMs);
    }
    // Only the first two outputs are scanned, and null channels are skipped. With no scanned data,
    // peak stays 0 and the block counts as silent.
    float peak = 0.0f;
    for (int c = 0; c < std::min(numOutputs, 2); ++c)
        if (outputs[c] != nullptr)
            for (int i = 0; i < numSamples; ++i)
                peak = std::max(peak, std::abs(outputs[c][i]));
    if (peak < kSilence)
        noteTime(silenceTimes, silent, endMs);
    blocks.store(n, std::memory_order_release);
}

void CAudioCallbackProbe::clearFigures() noexcept
{
    shareSum = 0.0;
    for (auto* counter : { &blocks, &overBudget, &stalls, &injected, &silent })
        counter->store(0, std::memory_order_relaxed);
    for (auto* value : { &peakShare, &meanShare, &peakCpuShare })
        value->store(0.0, std::memory_order_relaxed);
}

CAudioCallbackProbe::Figures CAudioCallbackProbe::figures() const noexcept
{
    Figures f;
    f.blocks = blocks.load(std::memory_order_acquire);
    f.overBudget = overBudget.load(std::memory_order_relaxed);
    f.stalls = stalls.load(std::memory_order_acquire);
    f.peakShare = peakShare.load(std::memory_order_relaxed);
    f.meanShare = meanShare.load(std::memory_order_relaxed);
    f.peakCpuShare = peakCpuShare.load(std::memory_order_relaxed);
    f.injectedStalls = injected.load(std::memory_order_relaxed);
    f.silentBlocks = silent.load(std::memory_order_acquire);
    return f;
}

void CAudioCallbackProbe::noteTime(std::array<std::atomic<double>, kRecentStalls>& times,
                                   std::atomic<int64_t>& count, double ms) noexcept
{
    const int64_t index = count.load(std::memory_order_relaxed);
    // With 64 slots, the 65th entry (index 64) overwrites slot 0, while count keeps growing.
    times[(size_t) (index % kRecentStalls)].store(ms, std::memory_order_relaxed);
    count.store(index + 1, std::memory_order_release);
}

std::vector<double> CAudioCallbackProbe::recent(const std::array<std::atomic<double>, kRecentStalls>& times,
                                                const std::atomic<int64_t>& count)
{
    const int64_t n = count.load(std::memory_order_acquire);
    std::vector<double> out;
    // With n = 70 this reads entries 6 to 69, that is slots 6..63 and then 0..5, oldest first.
    for (int64_t i = std::max<int64_t>(0, n - kRecentStalls); i < n; ++i)
        out.push_back(times[(size_t) (i % kRecentStalls)].load(std::memory_order_relaxed));
    return out;
}

std::vector<double> CAudioCallbackProbe::recentStallTimes() const
{
    return recent(stallTimes, stalls);
}

std::vector<double> CAudioCallbackProbe::recentSilenceTimes() const
{
    return recent(silenceTimes, silent);
}

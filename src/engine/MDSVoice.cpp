#include "engine/MDSVoice.h"

#include "engine/MVoiceRender.h"
#include "engine/MVoiceRenderLoop.h"
#include "engine/StreamLimits.h"
#include "engine/StreamingThread.h"
#include "model/MInstrument.h"
#include "model/SampleZone.h"

#include <chrono>
#include <new>
#include <thread>

namespace
{
constexpr uint64_t packRequest(uint32_t serial, uint32_t count) noexcept
{
    return ((uint64_t) serial << 32) | count;
}

// Frame within the preload or current buffer of the stream frame `whole`; the
// stream position stays below three buffers of b frames (see advanceStream).
inline int64_t frameInBuffer(int64_t whole, int64_t b) noexcept
{
    int64_t i = whole;
    if (i >= b)
        i -= i >= 2 * b ? 2 * b : b;
    if (i >= b)
        i %= b;
    return i;
}
} // namespace

MDSVoice::MDSVoice(MInstrument* owner, int32_t frames, bool int16)
    : MVoice(owner), capacityFrames(std::clamp(frames, 1, kMaxStreamBufferFrames)), int16Buffers(int16)
{
    // calloc rather than clearing: a project may ask for hundreds of voices
    // with buffers of up to a few hundred kilobytes each, and clearing them
    // all would cost the load its time and commit memory that only the voices
    // a performance uses ever touch. Nothing reads a buffer before the
    // streaming thread has filled it (bufferData), so the first touch of a
    // page is a fill's, never the audio thread's.
    const size_t values = (size_t) capacityFrames * 2;
    for (int b = 0; b < 2; ++b)
    {
        void* memory = std::calloc(values, int16Buffers ? sizeof(int16_t) : sizeof(float));
        if (memory == nullptr)
            throw std::bad_alloc();
        if (int16Buffers)
            buffers16[b].reset(static_cast<int16_t*>(memory));
        else
            buffersFloat[b].reset(static_cast<float*>(memory));
        buffers[b] = memory;
    }
}

MDSVoice::~MDSVoice() = default;

const void* MDSVoice::silence() noexcept
{
    // As large as the largest buffer, in either sample format.
    static const float zeros[2 * kMaxStreamBufferFrames] {};
    return zeros;
}

void MDSVoice::refreshReadiness() noexcept
{
    const uint64_t done = completedWord.load(std::memory_order_acquire);
    const uint32_t count = (uint32_t) (done >> 32) == serial ? (uint32_t) done : 0;
    for (int b = 0; b < 2; ++b)
        ready[b] = count >= neededFill[b];
}

bool MDSVoice::start(SampleZone* z, int n, int velocity, int c) noexcept
{
    if (z == nullptr)
        return false;
    if (!pending && !active)
    {
        // Zone data in another sample format than the buffers cannot stream.
        if (z->int16Data != int16Buffers)
            return false;
        const InstrumentParams& ip = instrument->params;
        streamPosition = 0.0;
        bufferFrames = std::clamp(ip.activeBufferSize, 1, capacityFrames);
        bufferIndex = -1;

        const ZoneParams& zp = z->params;
        const int64_t b = bufferFrames;
        const int64_t loopLength = zp.loopEnd - zp.loopStart;
        int64_t next = zp.sampleStart + b;
        if (zp.loopMode == 2 && zp.loopEnd < zp.sampleStart + b && loopLength > 0)
            next = zp.loopStart + (b + zp.sampleStart - zp.loopEnd) % loopLength;

        streamZone.store(z, std::memory_order_relaxed);
        startFrame.store(next, std::memory_order_relaxed);
        requests = 1; // both buffers
        neededFill[0] = neededFill[1] = requests;
        postRequest(++serial, requests);
        refreshReadiness();
    }
    const bool fresh = !pending && !active;
    const int32_t frames = bufferFrames;
    const bool started = MVoice::start(z, n, velocity, c);
    if (started && fresh)
    {
        bufferFrames = frames; // the buffers' size, whatever the record says now
        bufferLast = std::min<int64_t>(bufferFrames, (int64_t) capacityFrames * 2 / stride) - 1;
        lastFrame = std::min<int64_t>(lastFrame, bufferFrames - 1); // the preload

    }
    return started;
}

void MDSVoice::postRequest(uint32_t s, uint32_t count) noexcept
{
    requestWord.store(packRequest(s, count), std::memory_order_release);
    // Offline rendering fills on its own thread when a buffer is due
    // (waitForRefill): waking the streaming thread would only contend for it.
    if (!instrument->waitForStreamRefills)
        StreamingThread::signal();
}

void MDSVoice::stopStream() noexcept
{
    requests = 0;
    requestWord.store(packRequest(++serial, 0), std::memory_order_release);
}

bool MDSVoice::refillPending() const noexcept
{
    return completedWord.load(std::memory_order_acquire) != requestWord.load(std::memory_order_acquire);
}

void MDSVoice::waitForRefill() noexcept
{
    // Offline rendering only: behave as if every refill had arrived in time.
    // The fill is carried out here rather than waited for: the streaming
    // thread may be busy with other voices or not scheduled for a while, and
    // offline rendering may read files on this thread.
    if (refillPending())
        serviceRequests();
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(10);
    while (refillPending() && clock::now() < deadline)
        std::this_thread::yield();
}

void MDSVoice::readFrame(int64_t frame, float& left, float& right, bool otherBuffer) noexcept
{
    int index = bufferIndex;
    if (otherBuffer)
        index = index == 0 ? 1 : 0;
    if (index < 0)
    {
        readZoneFrame(frame, left, right);
        return;
    }
    const int64_t i = std::clamp<int64_t>(frame, 0, std::max<int64_t>(bufferLast, 0)) * stride;
    const void* buffer = bufferData(index);
    left = voicekernel::sampleAt(int16Buffers, buffer, i);
    right = mono ? left : voicekernel::sampleAt(int16Buffers, buffer, i + 1);
}

// The stream runs preload [0, B), buffer 0 [B, 2B), buffer 1 [2B, 3B), and
// wraps from 3B back to B: frame and buffer repeat every two buffers.
ORVEL_VOICE_INLINE void MDSVoice::advanceStream(double step) noexcept
{
    const double b = (double) bufferFrames;
    streamPosition += step;
    if (streamPosition < b)
        return;
    const int d = streamPosition >= 2.0 * b && streamPosition < 3.0 * b ? 1 : 0;
    if (d != bufferIndex)
        enterBuffer(d);
    if (streamPosition >= 3.0 * b)
        streamPosition -= 2.0 * b;
}

void MDSVoice::enterBuffer(int d) noexcept
{
    readFrame(bufferFrames - 1, previousLeft, previousRight, false);
    if (instrument->waitForStreamRefills)
        waitForRefill();
    if (bufferIndex != -1)
    {
        // The refill goes to the buffer being left.
        postRequest(serial, ++requests);
        neededFill[bufferIndex] = requests;
    }
    bufferIndex = d;
    refreshReadiness();
}

template <int Quality, bool Int16, bool Mono>
ORVEL_VOICE_INLINE void MDSVoice::readStream(double step, float& left, float& right) noexcept
{
    using namespace voicekernel;
    const int64_t b = bufferFrames;
    const double x = streamPosition;
    const int64_t whole = (int64_t) x;
    const int64_t i = frameInBuffer(whole, b);
    const double fraction = x - (double) whole;
    const bool inPreload = bufferIndex < 0;
    const void* current = inPreload ? data : bufferData(bufferIndex);
    const int64_t currentLast = inPreload ? lastFrame : bufferLast;

    Frame ym1, y0, y1, y2;
    if (i >= 1 && i + 2 <= currentLast)
    {
        y0 = frameAt<Int16, Mono>(current, i, stride);
        if (fraction != 0.0)
        {
            ym1 = frameAt<Int16, Mono>(current, i - 1, stride);
            y1 = frameAt<Int16, Mono>(current, i + 1, stride);
            y2 = frameAt<Int16, Mono>(current, i + 2, stride);
        }
    }
    else
    {
        auto at = [this](const void* store, int64_t last, int64_t n)
        {
            return last < 0 ? Frame {} : frameAt<Int16, Mono>(store, std::clamp<int64_t>(n, 0, last), stride);
        };
        y0 = at(current, currentLast, i);
        if (fraction != 0.0)
        {
            ym1 = i == 0 ? Frame { previousLeft, previousRight } : at(current, currentLast, i - 1);
            if (i + 2 >= b)
            {
                // The next frames come from the buffer that follows.
                if (instrument->waitForStreamRefills)
                {
                    waitForRefill();
                    refreshReadiness();
                }
                const void* other = bufferData(bufferIndex == 0 ? 1 : 0);
                const int64_t otherLast = bufferLast;
                if (i + 1 >= b)
                {
                    y1 = at(other, otherLast, 0);
                    y2 = at(other, otherLast, 1);
                }
                else
                {
                    y1 = at(current, currentLast, i + 1);
                    y2 = at(other, otherLast, 0);
                }
            }
            else
            {
                y1 = at(current, currentLast, i + 1);
                y2 = at(current, currentLast, i + 2);
            }
        }
    }

    if (fraction == 0.0)
    {
        left = y0.left;
        right = y0.right;
    }
    else if constexpr (Quality >= 0 && Quality <= 2)
    {
        const float f = (float) fraction;
        left = interpolate<Quality>(f, ym1.left, y0.left, y1.left, y2.left);
        right = Mono ? left : interpolate<Quality>(f, ym1.right, y0.right, y1.right, y2.right);
    }
    else
    {
        left = right = 0.0f;
    }
    advanceStream(step);
}

void MDSVoice::readInterpolated(double, float& left, float& right) noexcept
{
    refreshReadiness();
    dispatchVoiceKind(quality, int16Data, mono, [&]<int Q, bool I16, bool M>()
    {
        readStream<Q, I16, M>(increment, left, right);
    });
}

template <int Quality, bool Int16, bool Mono>
struct MDSVoice::StreamReader
{
    MDSVoice& v;

    static constexpr bool kStreams = true;
    static constexpr bool kRuns = Quality >= 0 && Quality <= 2;
    static constexpr int kQuality = Quality;
    static constexpr bool kInt16 = Int16;
    static constexpr bool kMono = Mono;

    void read(float& l, float& r) noexcept { v.readStream<Quality, Int16, Mono>(v.increment, l, r); }

    // The preload or the buffer in use, while the stream position lies in it.
    voicedetail::RunWindow window() const noexcept
    {
        const double b = (double) v.bufferFrames;
        const int region = v.bufferIndex;
        const double origin = region < 0 ? 0.0 : (region == 0 ? b : 2.0 * b);
        const double x = v.streamPosition;
        if (!(x >= origin && x < origin + b))
            return {};
        const int64_t last = region < 0 ? v.lastFrame : v.bufferLast;
        const void* frames = region < 0 ? v.data : v.bufferData(region);
        if (frames == nullptr)
            return {};
        return { frames, v.stride, origin, origin + 1.0, origin + (double) (last - 1), origin + b };
    }
    double& cursor() noexcept { return v.streamPosition; }
    // Frame and fraction of the stream position when its four frames lie inside
    // the preload or the current buffer and it falls between frames.
    ORVEL_VOICE_INLINE bool tapsHere(voicesimd::Taps& taps, float& f) const noexcept
    {
        const double x = v.streamPosition;
        const int64_t whole = (int64_t) x;
        const int64_t i = frameInBuffer(whole, v.bufferFrames);
        const double fraction = x - (double) whole;
        const bool inPreload = v.bufferIndex < 0;
        if (i < 1 || i + 2 > (inPreload ? v.lastFrame : v.bufferLast) || fraction == 0.0)
            return false;
        taps = voicesimd::loadTaps<Int16, Mono>(inPreload ? v.data : v.bufferData(v.bufferIndex), i, v.stride);
        f = (float) fraction;
        return true;
    }

    // The same values as readStream; inside a buffer the vector kernels.
    ORVEL_VOICE_INLINE voicesimd::Lanes readLanes(double, double step) noexcept
    {
        if constexpr (Quality >= 0 && Quality <= 2)
        {
            voicesimd::Taps taps;
            float f;
            if (tapsHere(taps, f))
            {
                v.advanceStream(step);
                return voicesimd::interpolate<Quality>(f, taps);
            }
        }
        float l, r;
        v.readStream<Quality, Int16, Mono>(step, l, r);
        return voicesimd::Lanes::of(l, r);
    }

    // Two samples, in lanes 0-1 and 2-3, read and advanced in turn.
    ORVEL_VOICE_INLINE voicesimd::Lanes readTwo(double, double step0, double, double step1) noexcept
    {
        if constexpr (Quality >= 0 && Quality <= 2)
        {
            voicesimd::Taps a, b;
            float fa, fb;
            if (tapsHere(a, fa))
            {
                v.advanceStream(step0);
                if (tapsHere(b, fb))
                {
                    v.advanceStream(step1);
                    return voicesimd::interpolateTwo<Quality>(fa, a, fb, b);
                }
                const voicesimd::Lanes first = voicesimd::interpolate<Quality>(fa, a);
                return voicesimd::lowHalves(first, readLanes(0.0, step1));
            }
        }
        const voicesimd::Lanes first = readLanes(0.0, step0);
        return voicesimd::lowHalves(first, readLanes(0.0, step1));
    }
};

int MDSVoice::renderSpan(const VoiceSpanInput& in, int count, float* left, float* right) noexcept
{
    if (!active)
        return 0;
    refreshReadiness();
    return dispatchVoiceKind(quality, int16Data, mono, [&]<int Q, bool I16, bool M>()
    {
        StreamReader<Q, I16, M> reader { *this };
        return renderLoop(reader, in, count, left, right);
    });
}

bool MDSVoice::serviceRequests()
{
    // Most voices of a round have nothing posted: they cost two loads, not a
    // lock. A request posted after this look signals another round.
    if (!refillPending())
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    bool filled = false;
    for (;;)
    {
        const uint64_t word = requestWord.load(std::memory_order_acquire);
        const uint32_t wanted = (uint32_t) (word >> 32);
        const uint32_t posted = (uint32_t) word;
        auto stillWanted = [&] { return (uint32_t) (requestWord.load(std::memory_order_acquire) >> 32) == wanted; };

        SampleZone* z = streamZone.load(std::memory_order_acquire);
        if (wanted != servicedSerial)
        {
            const int64_t from = startFrame.load(std::memory_order_acquire);
            if (posted == 0 || z == nullptr)
            {
                servicedSerial = wanted;
                servicedCount = posted;
                completedWord.store(word, std::memory_order_release);
                continue;
            }
            if (!stillWanted())
                continue;
            const int64_t capacityValues = (int64_t) capacityFrames * 2;
            // The zone's layout, not the voice's: the audio thread sets that at its start.
            const int64_t zoneStride = z->mono ? 1 : std::max<int64_t>(2, z->sourceChannels);
            if (z->int16Data != int16Buffers || (int64_t) z->preloadFrames * zoneStride > capacityValues)
            {
                // Cannot fill safely: give up on this start (the voice plays what it has).
                servicedSerial = wanted;
                servicedCount = posted;
                completedWord.store(word, std::memory_order_release);
                continue;
            }
            void* b0 = int16Buffers ? (void*) buffers16[0].get() : (void*) buffersFloat[0].get();
            void* b1 = int16Buffers ? (void*) buffers16[1].get() : (void*) buffersFloat[1].get();
            const int64_t afterFirst = z->fill(from, b0);
            const int64_t afterSecond = z->fill(afterFirst, b1);
            filled = true;
            if (!stillWanted())
                continue;
            fileNext = afterSecond;
            servicedSerial = wanted;
            servicedCount = 1;
            nextFill = 0;
            completedWord.store(packRequest(wanted, servicedCount), std::memory_order_release);
        }

        bool restarted = false;
        for (;;)
        {
            const uint64_t now = requestWord.load(std::memory_order_acquire);
            if ((uint32_t) (now >> 32) != wanted)
            {
                restarted = true;
                break;
            }
            if (servicedCount >= (uint32_t) now)
                break;
            void* target = int16Buffers ? (void*) buffers16[nextFill].get() : (void*) buffersFloat[nextFill].get();
            const int64_t after = z->fill(fileNext, target);
            filled = true;
            if (!stillWanted())
            {
                restarted = true;
                break;
            }
            fileNext = after;
            nextFill ^= 1;
            ++servicedCount;
            completedWord.store(packRequest(wanted, servicedCount), std::memory_order_release);
        }
        if (!restarted)
            return filled;
    }
}

// processBlock must not allocate: this test program's global operator new
// counts the allocations made on a thread while that thread is being watched.

#include "PlaybackFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
// thread_local, so only the thread that sets it has its allocations counted; allocations on any
// other thread are ignored.
thread_local bool watching = false;
// Relaxed ordering is enough, since the count is read on the same thread after the watched calls.
std::atomic<int> allocationsWhileWatching { 0 };

void* allocate(std::size_t size)
{
    if (watching)
        allocationsWhileWatching.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request is turned into one byte so that new still returns a distinct pointer;
    // malloc(0) may return null, which would otherwise throw.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Over-aligned blocks come from malloc too (aligned_alloc is missing on
// Windows), with the block's own address stored just before the aligned one.
void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (watching)
        allocationsWhileWatching.fetch_add(1, std::memory_order_relaxed);
    // The alignment is at least pointer-sized, so the slot that holds the original address fits
    // just below the aligned pointer.
    const std::size_t a = std::max((std::size_t) alignment, sizeof(void*));
    // The extra a + sizeof(void*) bytes leave room to round up and to store that slot.
    void* block = std::malloc(size + a + sizeof(void*));
    if (block == nullptr)
        throw std::bad_alloc();
    // For example, a block at 4104 with a = 64 gives (4104 + 8 + 63) / 64 * 64 = 4160, and the
    // slot at 4152 still lies inside the block.
    const std::uintptr_t aligned = ((std::uintptr_t) block + sizeof(void*) + a - 1) / a * a;
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<void*>(aligned);
}

void freeAligned(void* p) noexcept
{
    // free receives the stored malloc address, not the aligned pointer.
    if (p != nullptr)
        std::free(reinterpret_cast<void**>(p)[-1]);
}
} // namespace

// These replace the global operators for the whole test program, so every new made during
// processBlock goes through the counter.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
// Plain deletes use free directly because plain news use malloc directly; aligned deletes must use
// freeAligned to recover the original block.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }

using namespace playbacktest;

TEST(AudioThread, ProcessBlockDoesNotAllocate)
{
    // Both memory playback and streaming playback are checked.
    for (bool streaming : { false, true })
    {
        auto inst = makeInstrument(4, streaming, 1024);
        inst->params.distortionOn = inst->params.delayOn = inst->params.chorusOn = inst->params.reverbOn = 1;
        inst->params.cabOn = 1;
        inst->params.filterType = 1;
        inst->params.lfoDepth = 0.3f;
        inst->applyParameters();
        SampleGroup* g = inst->groupAt(0);
        // Overlap, a release-trigger group, loops, release and choke settings are switched on, so
        // those paths run while allocations are being watched.
        g->params.overlap = 1;
        SampleGroup* rt = inst->createGroup("release");
        rt->params.releaseTrigger = 1;
        rt->params.rtDecay = 500.0f;
        inst->selectGroup(rt);
        ZoneSetup setup;
        setup.frames = 3000;
        setup.loopMode = 2;
        setup.loopStart = 500;
        setup.release = 30.0f;
        setup.chokeCluster = 1;
        for (int i = 0; i < 3; ++i)
            addZone(*inst, *g, setup);
        addZone(*inst, *rt, setup);

        // Queue everything first: addEvent belongs to other threads.
        for (int round = 0; round < 4; ++round)
        {
            for (int n = 0; n < 8; ++n)
                inst->addEventAt(0x90, 0, 48 + n * 3, 100, n * 7);
            // The standard MIDI messages used here are pitch bend (0xE0), the sustain pedal
            // (controller 64) switched on and then off around a note-off, controller 72, channel
            // volume (controller 7), reset all controllers (controller 121) and a program change
            // (0xC0).
            inst->addEventAt(0xE0, 0, 0, 100, 60);
            inst->addEventAt(0xB0, 0, 64, 127, 70);
            inst->addEventAt(0x80, 0, 51, 0, 80);
            inst->addEventAt(0xB0, 0, 64, 0, 90);
            inst->addEventAt(0xB0, 0, 72, 40, 100);
            inst->addEventAt(0xB0, 0, 7, 100, 110);
            inst->addEventAt(0xB0, 0, 121, 0, 120);
            inst->addEventAt(0xC0, 0, 3, 0, 125);
            // The buffers live on the stack, so the test itself makes no allocation inside the
            // watched window.
            float left[128], right[128];
            float* outs[2] = { left, right };
            // Only the processBlock calls are watched; the setup and event queuing above may
            // allocate.
            watching = true;
            for (int b = 0; b < 40; ++b)
                inst->processBlock(outs, 2, 128);
            watching = false;
        }
        EXPECT_EQ(allocationsWhileWatching.load(), 0) << (streaming ? "streaming" : "memory");
        // The counter is reset so the second mode is counted on its own.
        allocationsWhileWatching = 0;
    }
}

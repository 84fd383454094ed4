#pragma once

// Shared by the fuzz targets, the seed writer and the regression replay: a
// private work folder with the sample files that fuzzed instruments name, the
// file under test, and a short burst of playback through processBlock.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class MInstrument;
class QVEDelegate;

// A broken invariant is a finding like a crash: report it and abort so that
// the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                        \
    do                                                                                               \
    {                                                                                                \
        if (!(condition))                                                                            \
        {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

namespace fuzzsupport
{
// Sample file names that seed instruments refer to (relative to their folder).
extern const char* const kSampleNames[3];

// The process's work folder (created on first use, removed at exit): the
// sample files and the file under test.
const std::string& workspace();

// Answers every missing sample with the file of the same name in the
// workspace, and every samples-folder question with the workspace: fuzzed
// files then reach the relocation paths and real samples wherever they point.
QVEDelegate& relocatingDelegate();

// Writes small WAV files named kSampleNames into `folder`: mono 16-bit with a
// sampler loop, stereo 24-bit, mono 8-bit.
void writeSampleFiles(const std::string& folder);

// Writes the input to `name` inside the workspace and returns its path.
std::string writeInput(const uint8_t* data, size_t size, const std::string& name);

// Plays notes across the keyboard with controllers, pitch bend and a program
// change, then releases them, rendering a few blocks in between. Streaming
// voices wait for their refills, so a run is repeatable. A long run renders
// eight times the frames: enough for loop ends, stream buffer changes, voice
// steals that fade out and the cabinet's first full block.
void play(MInstrument& instrument, bool longRun);

// Whether the input of this size gets a long run: one in four, by size so that
// a replay repeats it, and apart from the size's parity, which harnesses use
// for their own choices. A short run still passes every event through the
// voices and every switched-on effect, at a fraction of the cost.
bool playsLong(size_t inputSize);
// Replays of seeds and past findings play every input long, as the fuzzer
// played them when the findings were made.
void playEveryInputLong();

// Makes the instrument hold its samples in memory. Importers keep the
// instrument's voice layout, and with the default one (streaming) the fills
// and refills of stream buffers cost more than the import: a voice transposed
// far up refills every few samples. Streaming voices are fuzzed through the
// instrument file targets, whose files choose their voice layout.
void useMemoryVoices(MInstrument& instrument);

// Checks what every loaded instrument must satisfy: voice count within the
// engine's bounds, zone regions inside their sources.
void checkLoaded(const MInstrument& instrument);
} // namespace fuzzsupport

// The harnesses: each reads one input and returns 0.
namespace fuzztarget
{
int projectFile(const uint8_t* data, size_t size);
int exportedInstrument(const uint8_t* data, size_t size);
int exsImport(const uint8_t* data, size_t size);
int sfzImport(const uint8_t* data, size_t size);
int waveFile(const uint8_t* data, size_t size);
int layoutReader(const uint8_t* data, size_t size);
} // namespace fuzztarget

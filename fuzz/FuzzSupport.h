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
// voices wait for their refills, so a run is repeatable.
void play(MInstrument& instrument);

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

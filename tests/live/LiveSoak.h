#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace livetest
{
// What one soak run measured, from the warm-up's end to the run's end.
struct SoakFigures
{
    double seconds = 0.0;      // measured part (after warm-up)
    int64_t notes = 0;         // note-ons sent over MIDI
    int64_t edits = 0;         // edits made on the message thread
    int64_t blocks = 0;        // blocks the recorder received
    int64_t expectedBlocks = 0;
    int64_t xruns = 0;         // as the server reported them
    int64_t xrunsFromEditor = 0; // those that followed a stall of the editor's callback
    int64_t stalls = 0;        // callback overruns the callback caused (waited, or too slow)
    int64_t overBudget = 0;    // callback overruns for any reason (load included)
    int64_t injectedStalls = 0;
    int64_t silentBlocks = 0;  // at the ports while a note was held
    int64_t editorSilentBlocks = 0; // of the callback's own output, meanwhile
    int64_t unexplainedSilentBlocks = 0; // at the ports, neither the editor's nor near an xrun
    int64_t structureEdits = 0;     // exclusive holds of the instrument's structure lock
    double longestStructureHoldMs = 0.0;
    int64_t structureChanges = 0;   // structural changes made
    int64_t changesInBlock = 0;     // of them, made by the audio thread at a block start
    double longestChangeMs = 0.0;   // the longest the audio thread spent on one
    int64_t blocksSkippedByEdits = 0; // blocks silenced because the editor made a change itself
    int64_t changesAfterStall = 0;    // made by the editor because the callbacks had stopped coming
    int64_t stolenVoices = 0;       // sounding voices taken for new notes (the held note may be one)
    bool heldNoteSounding = false; // the held note still had its voice at the end
    int64_t nonFiniteSamples = 0;
    float peakLevel = 0.0f;
    double meanCallbackShare = 0.0;
    double peakCallbackShare = 0.0;
    double peakCallbackCpuShare = 0.0;
    double deviceCpuUsage = 0.0;
    std::string cpuLabel;
    double rssStartMb = 0.0;   // after warm-up
    double rssEndMb = 0.0;
    int openFilesStart = 0, openFilesEnd = 0;
    int openSamplesStart = 0, openSamplesEnd = 0;
    std::string deviceName;
    std::vector<double> firstSilences; // seconds into the measured part
    std::vector<double> firstEditorSilences;
    std::vector<double> xrunDelaysAfterStalls; // ms from each stall to the next xrun notice
};

struct SoakOptions
{
    double seconds = 60.0;
    std::string outputFolder; // the server's log goes here
};

// Starts a JACK server with the dummy driver, the editor's main component on
// it, a 1,000-zone streaming instrument read from disk, and plays a dense
// scenario through MIDI and the keyboard state while the message thread
// edits. Message thread; needs a display. On a setup failure returns false
// with the reason in `error`.
bool runSoak(const SoakOptions& options, SoakFigures& figures, std::string& error);

// Everything wrong with a run, one line each; empty when the run was clean.
std::vector<std::string> soakFailures(const SoakFigures& figures);

// The figures as the soak script prints them.
std::string describe(const SoakFigures& figures);

// Seconds of the run from ORVEL_SOAK_SECONDS, else the given default.
double soakSecondsFromEnvironment(double fallback);
} // namespace livetest

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads root notes, velocity layers and round-robin positions from the names of
// sample files. Each name is cut into tokens (note names, plain numbers,
// dynamics, v-numbers, rr/seq-numbers, words); which tokens mean what is then
// decided for a whole folder at once, by what varies across its files, so that
// a constant "V2" in a product name is not taken for a velocity layer and a
// number beside a note name is read as its velocity. Any thread.
enum class OctaveConvention
{
    middleCIsC3, // C3 = 60, C-2 = 0 (the default)
    middleCIsC4, // C4 = 60, C-1 = 0
};

// What a file name says. Absent values stay empty; the token texts say what
// decided each value.
struct SampleNameInfo
{
    std::optional<int> note;          // MIDI note 0..127
    std::optional<int> velocityValue; // orders the velocity layers (higher is louder)
    std::optional<int> roundRobin;    // position as written (rr1 -> 1)
    std::string noteToken, velocityToken, roundRobinToken;
};

class SampleNameParser
{
public:
    explicit SampleNameParser(OctaveConvention convention = OctaveConvention::middleCIsC3) : octaves(convention) {}

    // The names of one folder's files (paths or bare file names; folders and
    // the extension are ignored). Answers one entry per name, in order.
    std::vector<SampleNameInfo> parseFolder(const std::vector<std::string>& names) const;

    // A whole token as a note name with octave ("C#3", "Eb-1", "a4", "Fs2"), or empty.
    std::optional<int> noteFromToken(std::string_view token) const;

    // Velocity order of a dynamic marking ppp..fff (case-insensitive), or empty.
    static std::optional<int> dynamicLevel(std::string_view token);

    // The name spelled with sharps in this convention (60 -> "C3" or "C4").
    std::string noteName(int note) const;

private:
    OctaveConvention octaves;
};

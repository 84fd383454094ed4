#pragma once

#include "model/InstrumentFileFormat.h"

#include <cstdio>
#include <string>

// Reads the structure of an instrument file: texts, parameter blocks, groups,
// zones with their stored paths and, in exported files, the position and
// header of each sample block (the audio itself is skipped). The whole file is
// checked before anyone acts on it, so a damaged file can be refused with
// nothing changed. Job thread or tools.
class InstrumentFileReader
{
public:
    enum class Kind
    {
        project,
        exported,
        any
    };

    enum class Result
    {
        ok,
        cannotOpen,
        notInstrumentFile, // wrong magic or a version too old
        wrongKind,         // a project where an export was expected, or the reverse
        malformed
    };

    Result read(const std::string& path, Kind expected, instrumentfile::StoredInstrument& out);
    // Reads an open file from its current position; the file stays the caller's.
    Result read(FILE* file, Kind expected, instrumentfile::StoredInstrument& out);

    // Why the last read failed, naming what and where.
    const std::string& error() const { return message; }

private:
    std::string message;
};

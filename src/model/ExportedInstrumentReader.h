#pragma once

#include <cstdio>
#include <string>
#include <vector>

class MInstrument;

// Loads an exported instrument (.qve) into an instrument for the engine's own
// use: every zone plays its audio from the sample blocks inside the file, so
// the file stays open as long as this reader lives. Keep the reader alive
// longer than the instrument's content (declare it before the instrument).
// Job thread or tools.
class ExportedInstrumentReader
{
public:
    ExportedInstrumentReader() = default;
    ~ExportedInstrumentReader();

    ExportedInstrumentReader(const ExportedInstrumentReader&) = delete;
    ExportedInstrumentReader& operator=(const ExportedInstrumentReader&) = delete;

    // Replaces the instrument's content with the exported file at `path`. A
    // file that is refused leaves the instrument as it was; false also when the
    // delegate aborted. Zones whose block holds no audio are dropped.
    bool load(MInstrument& instrument, const std::string& path);

    // Why the last load failed.
    const std::string& error() const { return message; }

private:
    // Every file this reader loaded stays open until it is destroyed: an
    // instrument loaded earlier may still play from one.
    std::vector<FILE*> files;
    std::string message;
};

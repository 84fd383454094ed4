#pragma once

#include "model/InstrumentFileFormat.h"

#include <atomic>
#include <cstdio>
#include <string>

class MInstrument;

namespace instrumentfile
{
// Sets a busy flag for a scope and puts back what it held, so that a caller
// that set it around the job keeps it set.
class ScopedBusy
{
public:
    explicit ScopedBusy(std::atomic<bool>& f) : flag(f), was(f.exchange(true)) {}
    ~ScopedBusy() { flag.store(was); }
    ScopedBusy(const ScopedBusy&) = delete;
    ScopedBusy& operator=(const ScopedBusy&) = delete;

private:
    std::atomic<bool>& flag;
    bool was;
};

// Replaces the instrument's content with a file that InstrumentFileReader has
// read and checked. `embedded` is the open exported file whose blocks the
// zones play, or null for a project, whose samples are opened from disk
// (resolved against instrumentPath, and offered to the delegate for
// relocation when missing). False when the delegate aborted; what was loaded
// until then stays. Job thread.
bool applyToInstrument(MInstrument& instrument, StoredInstrument& stored, const std::string& instrumentPath,
                       FILE* embedded);
} // namespace instrumentfile

#pragma once

#include <cstddef>

// The instrument's callback interface to its host. Operation order matters to
// hosts that bind by slot, so keep it; there is no virtual destructor for the
// same reason (the host owns the delegate, the instrument never deletes it).
class QVEDelegate
{
public:
    static constexpr size_t kLocateBufferSize = 512;

    // Before each zone is loaded; false aborts the load.
    virtual bool loadingSample(float progress, const char* groupName, const char* samplePath) = 0;
    virtual void savingSample(float progress, const char* groupName, const char* samplePath) = 0;
    // May be called from the audio or MIDI thread: hosts only post it onward.
    virtual void groupSelectionChanged() = 0;
    // Writes a replacement path (or, for an empty path, a samples folder) into
    // the kLocateBufferSize-byte buffer, or leaves it empty.
    virtual void locateSample(const char* path, char* replacement) = 0;
    virtual void parametersChanged() = 0;

protected:
    ~QVEDelegate() = default;
};

#pragma once

// Process-wide count of sample sources that hold a file open (disk WAV and
// framework sources). The loader uses it to decide when idle sources must be
// closed. Any thread except the audio thread.
namespace SoundFileCount
{
void opened() noexcept;
void closed() noexcept;
int current() noexcept;
} // namespace SoundFileCount

#pragma once

#include <vector>

// The cabinet's impulse response for an output rate. The table is a 44.1 kHz
// recording; played unchanged at 48 kHz its resonances would sit 1.5
// semitones high, so other rates get it band-limited resampled (windowed
// sinc, low-passed below the lower Nyquist frequency) and scaled by
// 44100 / rate, which keeps the frequency response's level. Rates that are not
// positive mean 44100. Allocates: message thread.
std::vector<float> cabinetImpulseAt(double rate);

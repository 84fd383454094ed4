#pragma once

// Process-wide lookup tables that keep exp/pow off the audio path.
// Built once (buildPitchTables) before the first instrument runs; afterwards
// read-only and safe from any thread.
void buildPitchTables();

// 2^(s/12); tabulated in cents for -24..24 semitones (index truncated towards zero).
float semitonesToRatio(float semitones) noexcept;

// 10^(d/20); tabulated in 0.01 dB steps for -60..0 dB (index truncated towards zero).
float dbToGain(float db) noexcept;

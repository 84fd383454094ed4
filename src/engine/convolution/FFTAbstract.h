#pragma once

#include <cstddef>

namespace audiofft
{
// A real FFT of a fixed power-of-two size N. Spectra are split complex: N/2 + 1
// real and N/2 + 1 imaginary values, X[k] = sum x[n] e^(-2 pi i k n / N),
// unscaled; ifft scales by 1/N so that ifft(fft(x)) = x.
// init: message thread (allocates). fft/ifft: any thread, allocation free.
class FFTAbstract
{
public:
    virtual ~FFTAbstract() = default;
    virtual void init(size_t size) = 0;
    virtual void fft(const float* data, float* re, float* im) noexcept = 0;
    virtual void ifft(float* data, const float* re, const float* im) noexcept = 0;
};
} // namespace audiofft

#pragma once

#include "engine/convolution/FFTAbstract.h"

#include <vector>

namespace audiofft
{
// Radix-4 real FFT in double precision. The real transform runs as a complex
// transform of half the size followed by a split step; its packed result holds
// a[0] = X[0], a[1] = X[N/2] (the Nyquist term) and a[2k], a[2k + 1] =
// Re X[k], -Im X[k] for 0 < k < N/2.
class R4Fft final : public FFTAbstract
{
public:
    R4Fft() = default;
    ~R4Fft() override = default;

    void init(size_t size) override;
    void fft(const float* data, float* re, float* im) noexcept override;
    void ifft(float* data, const float* re, const float* im) noexcept override;
    size_t getSize() const noexcept { return size; }

private:
    void forwardReal() noexcept;
    void inverseReal() noexcept;
    void complexForward() noexcept;
    void reverseBits() noexcept;
    void twiddle(size_t t, double& c, double& s) const noexcept;

    size_t size = 0;
    // ip[0] = log2 of the complex size, ip[1] = bits covered by the table,
    // then the bit reversals of 0 … 2^ip[1] - 1.
    std::vector<int> ip;
    // cos and sin of 2 pi k / N for k < N/4, interleaved.
    std::vector<double> cosSin;
    std::vector<double> work;
};
} // namespace audiofft

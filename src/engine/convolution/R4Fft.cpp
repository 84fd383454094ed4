#include "engine/convolution/R4Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace audiofft
{
namespace
{
int log2Of(size_t n)
{
    int bits = 0;
    while ((size_t(1) << bits) < n)
        ++bits;
    return bits;
}

unsigned reverse(unsigned value, int bits)
{
    unsigned r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((value >> b) & 1u) << (bits - 1 - b);
    return r;
}
} // namespace

void R4Fft::init(size_t n)
{
    if (n == size)
        return;
    size = n;
    const size_t half = n / 2;
    const int bits = log2Of(half > 0 ? half : 1);
    // A table of (bits + 1) / 2 bits reverses either half of an index; its
    // length stays at or below sqrt(N).
    const int tableBits = (bits + 1) / 2;
    ip.assign(2 + (size_t(1) << tableBits), 0);
    ip[0] = bits;
    ip[1] = tableBits;
    for (unsigned i = 0; i < (1u << tableBits); ++i)
        ip[2 + i] = (int) reverse(i, tableBits);

    const size_t quarter = n / 4;
    cosSin.assign(quarter > 0 ? 2 * quarter : 2, 0.0);
    cosSin[0] = 1.0;
    for (size_t k = 1; k < quarter; ++k)
    {
        const double angle = 2.0 * std::numbers::pi * (double) k / (double) n;
        cosSin[2 * k] = std::cos(angle);
        cosSin[2 * k + 1] = std::sin(angle);
    }
    work.assign(n > 0 ? n : 1, 0.0);
}

// e^(i 2 pi t / N) for 0 <= t < N, from the first quadrant.
void R4Fft::twiddle(size_t t, double& c, double& s) const noexcept
{
    const size_t quarter = size / 4;
    if (quarter == 0)
    {
        c = (t == 0) ? 1.0 : -1.0;
        s = 0.0;
        return;
    }
    const size_t q = t / quarter;
    const size_t r = t - q * quarter;
    const double bc = cosSin[2 * r];
    const double bs = cosSin[2 * r + 1];
    switch (q & 3)
    {
        case 0: c = bc; s = bs; break;
        case 1: c = -bs; s = bc; break;
        case 2: c = -bc; s = -bs; break;
        default: c = bs; s = -bc; break;
    }
}

void R4Fft::reverseBits() noexcept
{
    const int bits = ip[0];
    const int tableBits = ip[1];
    const int lowBits = bits / 2;
    const int highBits = bits - lowBits;
    const size_t m = size_t(1) << bits;
    const unsigned lowMask = (1u << lowBits) - 1u;
    const int* table = ip.data() + 2;
    for (size_t i = 0; i < m; ++i)
    {
        const unsigned lo = (unsigned) i & lowMask;
        const unsigned hi = (unsigned) i >> lowBits;
        // Reversing lowBits bits is reversing tableBits bits, shifted down.
        const unsigned revLo = (unsigned) table[lo] >> (tableBits - lowBits);
        const unsigned revHi = (unsigned) table[hi] >> (tableBits - highBits);
        const size_t j = ((size_t) revLo << highBits) | revHi;
        if (i < j)
        {
            std::swap(work[2 * i], work[2 * j]);
            std::swap(work[2 * i + 1], work[2 * j + 1]);
        }
    }
}

// Forward complex FFT of the N/2 complex values in `work`, in place.
void R4Fft::complexForward() noexcept
{
    const size_t m = size / 2;
    if (m < 2)
        return;
    reverseBits();
    double* a = work.data();
    size_t q = 1;
    if ((ip[0] & 1) != 0)
    {
        for (size_t p = 0; p < m; p += 2)
        {
            const double r0 = a[2 * p], i0 = a[2 * p + 1];
            const double r1 = a[2 * p + 2], i1 = a[2 * p + 3];
            a[2 * p] = r0 + r1;
            a[2 * p + 1] = i0 + i1;
            a[2 * p + 2] = r0 - r1;
            a[2 * p + 3] = i0 - i1;
        }
        q = 2;
    }
    // Radix-4 passes. In bit-reversed order the four quarters of a span hold
    // the transforms of the samples with index 0, 2, 1, 3 modulo 4.
    for (; q < m; q *= 4)
    {
        const size_t span = 4 * q;
        const size_t stride = size / span; // twiddle index step for e^(-2 pi i j / span)
        for (size_t j = 0; j < q; ++j)
        {
            double c1, s1, c2, s2, c3, s3;
            twiddle(j * stride, c1, s1);
            twiddle(2 * j * stride, c2, s2);
            twiddle(3 * j * stride, c3, s3);
            s1 = -s1; s2 = -s2; s3 = -s3; // forward transform: conjugate
            for (size_t g = j; g < m; g += span)
            {
                double* p0 = a + 2 * g;
                double* p1 = a + 2 * (g + q);
                double* p2 = a + 2 * (g + 2 * q);
                double* p3 = a + 2 * (g + 3 * q);
                const double t0r = p0[0], t0i = p0[1];
                const double t1r = p1[0] * c2 - p1[1] * s2, t1i = p1[0] * s2 + p1[1] * c2;
                const double t2r = p2[0] * c1 - p2[1] * s1, t2i = p2[0] * s1 + p2[1] * c1;
                const double t3r = p3[0] * c3 - p3[1] * s3, t3i = p3[0] * s3 + p3[1] * c3;
                const double sr = t0r + t1r, si = t0i + t1i;
                const double dr = t0r - t1r, di = t0i - t1i;
                const double ur = t2r + t3r, ui = t2i + t3i;
                const double vr = t2r - t3r, vi = t2i - t3i;
                p0[0] = sr + ur; p0[1] = si + ui;
                p2[0] = sr - ur; p2[1] = si - ui;
                // (d) - i (v) and (d) + i (v)
                p1[0] = dr + vi; p1[1] = di - vr;
                p3[0] = dr - vi; p3[1] = di + vr;
            }
        }
    }
}

void R4Fft::forwardReal() noexcept
{
    const size_t m = size / 2;
    double* a = work.data();
    complexForward();
    const double z0r = a[0], z0i = a[1];
    a[0] = z0r + z0i;
    a[1] = z0r - z0i;
    for (size_t k = 1; k <= m / 2; ++k)
    {
        const size_t mk = m - k;
        const double ar = a[2 * k], ai = a[2 * k + 1];
        const double br = a[2 * mk], bi = -a[2 * mk + 1]; // conj Z[m - k]
        const double fer = 0.5 * (ar + br), fei = 0.5 * (ai + bi);
        // Fo = -i (A - B) / 2
        const double for_ = 0.5 * (ai - bi), foi = -0.5 * (ar - br);
        double wc, ws;
        twiddle(k, wc, ws);
        ws = -ws; // e^(-2 pi i k / N)
        const double pr = wc * for_ - ws * foi, pi = wc * foi + ws * for_;
        // X[k] = Fe + W Fo, X[m - k] = conj(Fe - W Fo); stored with negated imaginary parts.
        const double xkr = fer + pr, xki = fei + pi;
        const double xmr = fer - pr, xmi = -(fei - pi);
        a[2 * k] = xkr;
        a[2 * k + 1] = -xki;
        if (mk != k)
        {
            a[2 * mk] = xmr;
            a[2 * mk + 1] = -xmi;
        }
    }
}

void R4Fft::inverseReal() noexcept
{
    const size_t m = size / 2;
    double* a = work.data();
    const double x0 = a[0], xm = a[1];
    a[0] = 0.5 * (x0 + xm);
    a[1] = 0.5 * (x0 - xm);
    for (size_t k = 1; k <= m / 2; ++k)
    {
        const size_t mk = m - k;
        const double xkr = a[2 * k], xki = -a[2 * k + 1];
        const double xmr = a[2 * mk], xmi = -a[2 * mk + 1];
        // Fe = (X[k] + conj X[m-k]) / 2, W Fo = (X[k] - conj X[m-k]) / 2
        const double fer = 0.5 * (xkr + xmr), fei = 0.5 * (xki - xmi);
        const double gr = 0.5 * (xkr - xmr), gi = 0.5 * (xki + xmi);
        double wc, ws;
        twiddle(k, wc, ws); // conj(W) = e^(+2 pi i k / N)
        const double for_ = wc * gr - ws * gi, foi = wc * gi + ws * gr;
        // Z[k] = Fe + i Fo, Z[m - k] = conj Fe + i conj Fo; conjugated for the inverse.
        const double zkr = fer - foi, zki = fei + for_;
        const double zmr = fer + foi, zmi = -fei + for_;
        a[2 * k] = zkr;
        a[2 * k + 1] = -zki;
        if (mk != k)
        {
            a[2 * mk] = zmr;
            a[2 * mk + 1] = -zmi;
        }
    }
    a[1] = -a[1];
    // Inverse by conjugation: ifft(Z) = conj(fft(conj Z)).
    complexForward();
    for (size_t i = 0; i < m; ++i)
        a[2 * i + 1] = -a[2 * i + 1];
}

void R4Fft::fft(const float* data, float* re, float* im) noexcept
{
    if (size < 2)
    {
        re[0] = size == 1 ? data[0] : 0.0f;
        im[0] = 0.0f;
        return;
    }
    const size_t half = size / 2;
    for (size_t i = 0; i < size; ++i)
        work[i] = data[i];
    forwardReal();
    re[0] = (float) work[0];
    im[0] = 0.0f;
    for (size_t k = 1; k < half; ++k)
    {
        re[k] = (float) work[2 * k];
        im[k] = (float) -work[2 * k + 1];
    }
    re[half] = (float) work[1];
    im[half] = 0.0f;
}

void R4Fft::ifft(float* data, const float* re, const float* im) noexcept
{
    if (size < 2)
    {
        if (size == 1)
            data[0] = re[0];
        return;
    }
    const size_t half = size / 2;
    work[0] = re[0];
    work[1] = re[half];
    for (size_t k = 1; k < half; ++k)
    {
        work[2 * k] = re[k];
        work[2 * k + 1] = -im[k];
    }
    inverseReal();
    const double scale = 2.0 / (double) size;
    for (size_t i = 0; i < size; ++i)
        data[i] = (float) (work[i] * scale);
}
} // namespace audiofft

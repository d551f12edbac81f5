#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** What the sound quality tests measure spectra with: a double-precision FFT and a window whose sidelobes lie far
    below anything they look for. */
namespace ToneAnalysis
{
    /** The 7-term Blackman-Harris window of n points (periodic): sidelobes about 180 dB down, a main lobe of
        7 bins either side of a tone. */
    inline std::vector<double> blackmanHarris7 (int n)
    {
        static constexpr double a[] = { 0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                        0.01081174209837, 0.00077658482522, 0.00001388721735 };
        std::vector<double> window ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;

            for (int term = 0; term < 7; ++term)
                sum += (term % 2 == 0 ? a[term] : -a[term]) * std::cos (2.0 * M_PI * term * i / n);

            window[(size_t) i] = sum;
        }

        return window;
    }

    /** Bins either side of a tone's own that its main lobe (with the window above) reaches. */
    constexpr int mainLobeBins = 7;

    /** In-place FFT; the size must be a power of two. Twiddles come straight from cos and sin, so the transform's
        own error stays near double precision at any size. */
    inline void fft (std::vector<std::complex<double>>& x)
    {
        const size_t n = x.size();

        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;

            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (x[i], x[j]);
        }

        std::vector<std::complex<double>> twiddles (n / 2);

        for (size_t k = 0; k < n / 2; ++k)
            twiddles[k] = { std::cos (2.0 * M_PI * (double) k / (double) n),
                            -std::sin (2.0 * M_PI * (double) k / (double) n) };

        for (size_t length = 2; length <= n; length <<= 1)
        {
            const size_t step = n / length;

            for (size_t start = 0; start < n; start += length)
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto odd = x[start + k + length / 2] * twiddles[k * step];
                    x[start + k + length / 2] = x[start + k] - odd;
                    x[start + k] += odd;
                }
        }
    }

    /** Magnitudes of bins 0 to n/2 of the windowed samples (n of them, n a power of two, the window n long). */
    inline std::vector<double> magnitudes (const float* samples, const std::vector<double>& window)
    {
        const size_t n = window.size();
        std::vector<std::complex<double>> x (n);

        for (size_t i = 0; i < n; ++i)
            x[i] = (double) samples[i] * window[i];

        fft (x);
        std::vector<double> result (n / 2 + 1);

        for (size_t k = 0; k <= n / 2; ++k)
            result[k] = std::abs (x[k]);

        return result;
    }

    /** The amplitude of the tone of this frequency (cycles per sample) in the windowed samples: their projection
        on it, which other tones a main lobe away do not reach. */
    inline double toneAmplitude (const float* samples, const std::vector<double>& window, double cyclesPerSample)
    {
        std::complex<double> sum;
        double windowSum = 0.0;

        for (size_t i = 0; i < window.size(); ++i)
        {
            sum += (double) samples[i] * window[i] * std::polar (1.0, -2.0 * M_PI * cyclesPerSample * (double) i);
            windowSum += window[i];
        }

        return 2.0 * std::abs (sum) / windowSum;
    }
} // namespace ToneAnalysis

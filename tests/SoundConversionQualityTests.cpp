// How faithfully a sound is converted to the device's rate, measured at the rates a device and a sound file
// commonly have: tones and a sweep keep their level up to 18 kHz and gain nothing within 120 dB of themselves, each
// channel is converted on its own, a hit stays on the frame the clock gives it, and the length is the ceiling of
// the exact one. Through SoundResampler::atRate, and through a file loaded by a processor at the other rate.

#include "ProcessorHarness.h"
#include "SoundTestHelpers.h"
#include "ToneAnalysis.h"

#include "engine/sounds/SoundResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <numeric>
#include <sstream>
#include <string>

namespace
{
    struct RatePair
    {
        double from;
        double to;
    };

    std::string describe (const RatePair& pair)
    {
        return std::to_string ((int) pair.from) + " -> " + std::to_string ((int) pair.to);
    }

    void PrintTo (const RatePair& pair, std::ostream* out)
    {
        *out << describe (pair);
    }

    constexpr double spurLimitDb = -120.0;   // anything but the signal, below the signal
    constexpr double levelToleranceDb = 0.1; // the signal's level, up to flatUpToHz
    constexpr double flatUpToHz = 18000.0;
    constexpr double measurementFloorDb = -140.0; // what the unconverted source must measure, or the limit is moot
    constexpr float amplitude = 0.5f;             // -6 dBFS
    constexpr int edgeFrames = 8192; // converted frames left out at each end, where the sound starts and stops
    constexpr int toneFftSize = 65536;
    constexpr int sweepFftSize = 4096;

    std::string decimals (double value, int places)
    {
        std::ostringstream out;
        out << std::fixed << std::setprecision (places) << value;
        return out.str();
    }

    std::string kHz (double hz)
    {
        return decimals (hz / 1000.0, 2) + " kHz";
    }

    std::string threeDigits (float value)
    {
        std::ostringstream out;
        out << std::setprecision (3) << value;
        return out.str();
    }

    juce::AudioBuffer<float> filled (int numChannels, int numFrames, const std::function<double (int, int)>& sample)
    {
        juce::AudioBuffer<float> buffer (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int frame = 0; frame < numFrames; ++frame)
                buffer.setSample (channel, frame, (float) sample (channel, frame));

        return buffer;
    }

    /** Source frames enough for a tone's measurement at both rates. */
    int toneFramesFor (const RatePair& pair)
    {
        constexpr int measured = toneFftSize + 2 * edgeFrames;
        return std::max (measured, (int) std::ceil ((measured + 2) * pair.from / pair.to));
    }

    /** The ceiling of numFrames x to / from, in integers. */
    juce::int64 exactLength (juce::int64 numFrames, const RatePair& pair)
    {
        const auto from = (juce::int64) pair.from, to = (juce::int64) pair.to;
        return (numFrames * to + from - 1) / from;
    }

    //==================================================================================================================
    // A sine: its worst spur (the largest bin outside its main lobe, against the peak of that lobe) and its level
    // (against the source's amplitude), over toneFftSize frames from the middle of the sound.

    struct ToneMeasure
    {
        double spurDb = -400.0;
        double spurHz = 0.0;
        double levelDb = 0.0;
    };

    ToneMeasure measureTone (const juce::AudioBuffer<float>& samples, double rate, double hz)
    {
        const int start = (samples.getNumSamples() - toneFftSize) / 2;
        const float* data = samples.getReadPointer (0) + start;
        static const auto window = ToneAnalysis::blackmanHarris7 (toneFftSize);
        const auto bins = ToneAnalysis::magnitudes (data, window);
        const double toneBin = hz * toneFftSize / rate;
        const double lobe = ToneAnalysis::mainLobeBins + 1;
        double peak = 0.0, spur = 0.0;
        size_t spurBin = 0;

        for (size_t k = 0; k < bins.size(); ++k)
        {
            if (std::abs ((double) k - toneBin) <= lobe)
                peak = std::max (peak, bins[k]);
            else if (bins[k] > spur)
            {
                spur = bins[k];
                spurBin = k;
            }
        }

        ToneMeasure result;
        result.spurDb = 20.0 * std::log10 (std::max (spur, 1.0e-300) / peak);
        result.spurHz = (double) spurBin * rate / toneFftSize;
        result.levelDb = 20.0 * std::log10 (ToneAnalysis::toneAmplitude (data, window, hz / rate) / amplitude);
        return result;
    }

    void expectTone (const ToneMeasure& measured, const std::string& what)
    {
        EXPECT_LT (measured.spurDb, spurLimitDb)
            << "worst spur " << decimals (measured.spurDb, 1) << " dB at " << kHz (measured.spurHz) << ", " << what;
        EXPECT_LT (std::abs (measured.levelDb), levelToleranceDb)
            << "level " << decimals (measured.levelDb, 3) << " dB from the source's, " << what;
        ::testing::Test::RecordProperty (what + ": worst spur dB", decimals (measured.spurDb, 1));
        ::testing::Test::RecordProperty (what + ": level dB", decimals (measured.levelDb, 3));
    }

    juce::AudioBuffer<float> sine (double hz, double rate, int numFrames)
    {
        return filled (1, numFrames,
                       [&] (int, int frame) { return amplitude * std::sin (2.0 * M_PI * hz * frame / rate); });
    }

    //==================================================================================================================
    // A linear sweep from 20 Hz to 20 kHz, with a steady tone at each end so that the whole sweep lies away from
    // where the sound starts and stops. Measured in short windowed frames: in each, everything outside the band the
    // sweep passes through during the frame (widened by the window's main lobe) against the frame's peak, and,
    // where the band lies between 500 Hz and flatUpToHz, the frame's mean square against the source's. A frame that
    // takes in a turn between steady tone and sweeping is left out: the sharp turn spreads the source's own
    // spectrum past the band (about 30 dB down). The frames on either side reach to within a few hundred Hz of
    // each end, and the steady tones measure the ends themselves.

    namespace Sweep
    {
        constexpr double lowHz = 20.0, highHz = 20000.0;
        constexpr double sweepSeconds = 1.5;
        constexpr double steadySeconds = 0.35;
        constexpr double totalSeconds = sweepSeconds + 2.0 * steadySeconds;

        double hzAt (double seconds)
        {
            const double t = juce::jlimit (0.0, sweepSeconds, seconds - steadySeconds);
            return lowHz + (highHz - lowHz) * t / sweepSeconds;
        }

        double cyclesAt (double seconds)
        {
            const double before = std::min (seconds, steadySeconds);
            const double during = juce::jlimit (0.0, sweepSeconds, seconds - steadySeconds);
            const double after = std::max (0.0, seconds - steadySeconds - sweepSeconds);
            return lowHz * before + lowHz * during + (highHz - lowHz) * during * during / (2.0 * sweepSeconds) +
                   highHz * after;
        }

        juce::AudioBuffer<float> at (double rate)
        {
            return filled (1, (int) std::lround (totalSeconds * rate),
                           [&] (int, int frame)
                           { return amplitude * std::sin (2.0 * M_PI * cyclesAt (frame / rate)); });
        }
    } // namespace Sweep

    struct SweepMeasure
    {
        double lowestHz = 1.0e9, highestHz = 0.0; // of the bands of the frames measured
        double spurDb = -400.0;                   // the worst frame's
        double spurHz = 0.0;
        double spurSeconds = 0.0; // the frame's middle
        double levelDb = 0.0;     // the frame furthest from the source's level
        double levelHz = 0.0;     // the sweep's frequency in the middle of that frame
    };

    SweepMeasure measureSweep (const juce::AudioBuffer<float>& samples, double rate)
    {
        static const auto window = ToneAnalysis::blackmanHarris7 (sweepFftSize);
        const double windowSum = std::accumulate (window.begin(), window.end(), 0.0);
        const double lobeHz = (ToneAnalysis::mainLobeBins + 1) * rate / sweepFftSize;
        const double slackSeconds = 0.001;
        const double sourceMeanSquare = 0.5 * amplitude * amplitude;
        SweepMeasure result;

        for (int start = edgeFrames; start + sweepFftSize <= samples.getNumSamples() - edgeFrames;
             start += sweepFftSize / 4)
        {
            const double firstSeconds = start / rate - slackSeconds;
            const double lastSeconds = (start + sweepFftSize - 1) / rate + slackSeconds;
            const auto takesIn = [&] (double seconds) { return firstSeconds < seconds && seconds < lastSeconds; };

            if (takesIn (Sweep::steadySeconds) || takesIn (Sweep::steadySeconds + Sweep::sweepSeconds))
                continue;

            const float* data = samples.getReadPointer (0) + start;
            const auto bins = ToneAnalysis::magnitudes (data, window);
            const double bandLow = Sweep::hzAt (firstSeconds);
            const double bandHigh = Sweep::hzAt (lastSeconds);
            const double middleSeconds = (start + sweepFftSize / 2) / rate;
            double peak = 0.0, spur = 0.0;
            size_t spurBin = 0;

            for (size_t k = 0; k < bins.size(); ++k)
            {
                const double hz = (double) k * rate / sweepFftSize;

                if (hz >= bandLow - lobeHz && hz <= bandHigh + lobeHz)
                    peak = std::max (peak, bins[k]);
                else if (bins[k] > spur)
                {
                    spur = bins[k];
                    spurBin = k;
                }
            }

            result.lowestHz = std::min (result.lowestHz, bandLow);
            result.highestHz = std::max (result.highestHz, bandHigh);
            const double spurDb = 20.0 * std::log10 (std::max (spur, 1.0e-300) / peak);

            if (spurDb > result.spurDb)
            {
                result.spurDb = spurDb;
                result.spurHz = (double) spurBin * rate / sweepFftSize;
                result.spurSeconds = middleSeconds;
            }

            if (bandLow >= 500.0 && bandHigh <= flatUpToHz)
            {
                double meanSquare = 0.0;

                for (int i = 0; i < sweepFftSize; ++i)
                    meanSquare += window[(size_t) i] * (double) data[i] * (double) data[i];

                const double levelDb = 10.0 * std::log10 (meanSquare / windowSum / sourceMeanSquare);

                if (std::abs (levelDb) > std::abs (result.levelDb))
                {
                    result.levelDb = levelDb;
                    result.levelHz = Sweep::hzAt (middleSeconds);
                }
            }
        }

        return result;
    }

    void expectSweep (const SweepMeasure& measured, const std::string& what)
    {
        // Frames of both steady tones were measured: the sound is as long as the sweep's, and the frames left out
        // at its ends are shorter than the steady tones.
        EXPECT_LE (measured.lowestHz, Sweep::lowHz) << what;
        EXPECT_GE (measured.highestHz, Sweep::highHz) << what;
        EXPECT_LT (measured.spurDb, spurLimitDb)
            << "worst spur " << decimals (measured.spurDb, 1) << " dB at " << kHz (measured.spurHz)
            << " with the sweep at " << kHz (Sweep::hzAt (measured.spurSeconds)) << " ("
            << decimals (measured.spurSeconds, 3) << " s), " << what;
        EXPECT_LT (std::abs (measured.levelDb), levelToleranceDb)
            << "level " << decimals (measured.levelDb, 3) << " dB from the source's with the sweep at "
            << kHz (measured.levelHz) << ", " << what;
        ::testing::Test::RecordProperty (what + ": worst spur dB", decimals (measured.spurDb, 1));
        ::testing::Test::RecordProperty (what + ": worst spur at kHz", decimals (measured.spurHz / 1000.0, 2));
        ::testing::Test::RecordProperty (what + ": level dB", decimals (measured.levelDb, 3));
    }

    constexpr double toneHz[] = { 1000.0, 10000.0, 18000.0 };

    /** The source as its own measurement sees it: far enough below the limits that a failure is the conversion's. */
    void expectMeasurableSource (const juce::AudioBuffer<float>& source, double rate, double hz)
    {
        const auto measured = measureTone (source, rate, hz);
        ASSERT_LT (measured.spurDb, measurementFloorDb)
            << "the source itself measures a spur at " << kHz (measured.spurHz);
        ASSERT_LT (std::abs (measured.levelDb), 0.001);
    }

    void expectMeasurableSweep (double rate)
    {
        const auto measured = measureSweep (Sweep::at (rate), rate);
        ASSERT_LT (measured.spurDb, measurementFloorDb)
            << "the source sweep itself measures a spur at " << kHz (measured.spurHz);
        ASSERT_LT (std::abs (measured.levelDb), 0.001);
    }

    juce::File writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate)
    {
        file.deleteFile(); // a file output stream appends to what is there
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), 32, {}, 0));

        if (writer == nullptr)
        {
            ADD_FAILURE() << "no 32-bit float WAV writer";
            return file;
        }

        stream.release();
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return file;
    }

    class SoundConversion : public ::testing::TestWithParam<RatePair>
    {
    protected:
        const RatePair pair = GetParam();
    };
} // namespace

//======================================================================================================================
// Sines at 1, 10 and 18 kHz: the level of each is the source's within 0.1 dB, and nothing else shows within 120 dB
// of it (no alias, no image, no noise of the conversion).
TEST_P (SoundConversion, SinesKeepTheirLevelAndGainNoOtherTone)
{
    const int numFrames = toneFramesFor (pair);

    for (const double hz : toneHz)
    {
        const auto what = describe (pair) + ", " + kHz (hz) + " sine";
        SCOPED_TRACE (what);
        const auto source = sine (hz, pair.from, numFrames);
        expectMeasurableSource (source, pair.from, hz);

        const auto converted = SoundResampler::atRate (source, pair.from, pair.to);
        ASSERT_EQ (converted.getNumChannels(), 1);
        ASSERT_GE (converted.getNumSamples(), toneFftSize + 2 * edgeFrames);
        expectTone (measureTone (converted, pair.to, hz), what);
    }
}

// A sweep through the whole audible band: at every moment nothing shows outside the band it is passing through
// within 120 dB of it, and up to 18 kHz its level is the source's within 0.1 dB.
TEST_P (SoundConversion, SweepGainsNothingOutsideItsBand)
{
    expectMeasurableSweep (pair.from);
    expectSweep (measureSweep (SoundResampler::atRate (Sweep::at (pair.from), pair.from, pair.to), pair.to),
                 describe (pair) + ", 20 Hz - 20 kHz sweep");
}

// The same through the load path: a 32-bit float WAV file at the one rate, loaded by a processor at the other.
TEST_P (SoundConversion, LoadedFileMeetsTheSameTargets)
{
    ProcessorHarness harness (pair.to);
    ScratchFolder scratch;

    const auto load = [&] (const juce::String& name, const juce::AudioBuffer<float>& source)
    {
        const auto file = writeFloatWav (scratch.folder.getChildFile (name), source, pair.from);
        TrackSound sound;
        bool samplesLoaded = false;
        EXPECT_TRUE (harness->loadSoundFile (file, &sound, 0, &samplesLoaded));
        EXPECT_TRUE (samplesLoaded);
        EXPECT_EQ (sound.sampleRate, (float) pair.to);
        juce::AudioBuffer<float> loaded;
        loaded.makeCopyOf (sound.loadingSamples());
        EXPECT_EQ (loaded.getNumChannels(), 1);
        EXPECT_EQ (loaded.getNumSamples(), exactLength (source.getNumSamples(), pair));
        return loaded;
    };

    {
        const auto what = describe (pair) + ", 20 Hz - 20 kHz sweep loaded from a file";
        SCOPED_TRACE (what);
        const auto loaded = load ("sweep.wav", Sweep::at (pair.from));
        ASSERT_EQ (loaded.getNumChannels(), 1);
        expectSweep (measureSweep (loaded, pair.to), what);
    }

    {
        const double hz = 10000.0;
        const auto what = describe (pair) + ", " + kHz (hz) + " sine loaded from a file";
        SCOPED_TRACE (what);
        const auto loaded = load ("sine.wav", sine (hz, pair.from, toneFramesFor (pair)));
        ASSERT_EQ (loaded.getNumChannels(), 1);
        ASSERT_GE (loaded.getNumSamples(), toneFftSize + 2 * edgeFrames);
        expectTone (measureTone (loaded, pair.to, hz), what);
    }
}

// Each channel is converted on its own: a channel that is silent stays silent beside one at full level up to its
// last frame or from its first, and the loud channel comes out as it does converted alone.
TEST_P (SoundConversion, ChannelsAreConvertedApart)
{
    // A full-level tone of 40 frames a cycle, at its peak on its first and on its last frame.
    constexpr int numFrames = 40 * 50 + 1;
    const auto loudTone = [] (int frame) { return std::cos (2.0 * M_PI * frame / 40.0); };

    struct Case
    {
        const char* name;
        int loudChannel;
    };

    const Case cases[] = {
        { "left at full level, right silent", 0 },
        { "left silent, right at full level", 1 },
    };

    for (const auto& c : cases)
    {
        const auto what = describe (pair) + ", " + c.name;
        SCOPED_TRACE (what);
        const int silentChannel = 1 - c.loudChannel;
        const auto source = filled (
            2, numFrames, [&] (int channel, int frame) { return channel == c.loudChannel ? loudTone (frame) : 0.0; });
        const auto converted = SoundResampler::atRate (source, pair.from, pair.to);
        ASSERT_EQ (converted.getNumChannels(), 2);
        ASSERT_EQ (converted.getNumSamples(), exactLength (numFrames, pair));

        const float* silent = converted.getReadPointer (silentChannel);
        const auto worst = std::max_element (silent, silent + converted.getNumSamples(),
                                             [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_LE (std::abs (*worst), 1.0e-9f)
            << "the silent channel holds " << threeDigits (*worst) << " at frame " << (worst - silent) << " and starts "
            << threeDigits (silent[0]) << ", " << threeDigits (silent[1]) << ", " << threeDigits (silent[2]) << ", "
            << threeDigits (silent[3]) << "; " << what;

        juce::AudioBuffer<float> alone (1, numFrames);
        alone.copyFrom (0, 0, source, c.loudChannel, 0, numFrames);
        const auto aloneConverted = SoundResampler::atRate (alone, pair.from, pair.to);
        ASSERT_EQ (aloneConverted.getNumSamples(), converted.getNumSamples());
        float largestDifference = 0.0f;
        int at = 0;

        for (int frame = 0; frame < converted.getNumSamples(); ++frame)
        {
            const float difference =
                std::abs (converted.getSample (c.loudChannel, frame) - aloneConverted.getSample (0, frame));

            if (difference > largestDifference)
            {
                largestDifference = difference;
                at = frame;
            }
        }

        EXPECT_LE (largestDifference, 1.0e-6f) << "the loud channel differs from its conversion alone by "
                                               << threeDigits (largestDifference) << " at frame " << at << "; " << what;
        ::testing::Test::RecordProperty (what + ": silent channel's largest", threeDigits (std::abs (*worst)));
    }
}

// A hit keeps its time: a one-frame impulse at source frame k peaks at frame k x to / from, exactly where that is a
// frame and on one of the two frames around it where it is not; at frame 0 it peaks at frame 0.
TEST_P (SoundConversion, HitLandsOnItsFrame)
{
    const auto from = (juce::int64) pair.from, to = (juce::int64) pair.to;
    const auto onAFrame = 3 * from / std::gcd (from, to); // k x to / from is a whole frame

    for (const auto hitFrame : { (juce::int64) 0, onAFrame, (juce::int64) 1000 })
    {
        const auto what = describe (pair) + ", impulse at source frame " + std::to_string (hitFrame);
        SCOPED_TRACE (what);
        const auto source = filled (1, 4000, [&] (int, int frame) { return frame == hitFrame ? 1.0 : 0.0; });
        const auto converted = SoundResampler::atRate (source, pair.from, pair.to);
        ASSERT_EQ (converted.getNumChannels(), 1);
        ASSERT_GT (converted.getNumSamples(), 0);

        const float* data = converted.getReadPointer (0);
        const auto peak = std::max_element (data, data + converted.getNumSamples(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        const auto peakFrame = (juce::int64) (peak - data);
        const double exact = (double) (hitFrame * to) / (double) from;
        const auto message = "largest sample (" + decimals (*peak, 3) + ") at frame " + std::to_string (peakFrame) +
                             ", " + decimals ((double) peakFrame - exact, 3) + " frames from " + decimals (exact, 3) +
                             "; " + what;

        if ((hitFrame * to) % from == 0)
            EXPECT_EQ (peakFrame, hitFrame * to / from) << message;
        else
            EXPECT_LT (std::abs ((double) peakFrame - exact), 1.0) << message;

        ::testing::Test::RecordProperty (what + ": peak frames from exact", decimals ((double) peakFrame - exact, 3));
    }
}

// The length is the ceiling of the exact one, for sounds of a frame, a few frames, odd sizes and a second, mono
// and stereo; and none of them comes out silent.
TEST_P (SoundConversion, LengthIsTheCeilingOfTheExactLength)
{
    for (const int numFrames : { 1, 2, 3, 7, 441, 1001, 44101 })
        for (const int numChannels : { 1, 2 })
        {
            const auto what = describe (pair) + ", " + std::to_string (numFrames) + " frames of " +
                              std::to_string (numChannels) + " channels";
            SCOPED_TRACE (what);
            const auto converted = SoundResampler::atRate (
                filled (numChannels, numFrames, [] (int, int) { return amplitude; }), pair.from, pair.to);
            EXPECT_EQ (converted.getNumChannels(), numChannels);
            EXPECT_EQ (converted.getNumSamples(), exactLength (numFrames, pair));

            for (int channel = 0; channel < converted.getNumChannels(); ++channel)
            {
                const float largest = converted.getMagnitude (channel, 0, converted.getNumSamples());
                EXPECT_GT (largest, 0.1f) << "channel " << channel << " comes out silent: its largest sample is "
                                          << threeDigits (largest) << " (the source's " << amplitude << "); " << what;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (SoundConversionQuality, SoundConversion,
                          ::testing::Values (RatePair { 44100.0, 48000.0 }, RatePair { 44100.0, 96000.0 },
                                             RatePair { 48000.0, 44100.0 }, RatePair { 96000.0, 44100.0 }),
                          [] (const ::testing::TestParamInfo<RatePair>& info) {
                              return "From" + std::to_string ((int) info.param.from) + "To" +
                                     std::to_string ((int) info.param.to);
                          });

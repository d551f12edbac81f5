/*
 * Converts float audio from one sample rate to another with libsoxr, at high quality and linear
 * phase, on the calling thread alone. A Converter holds one soxr handle for one pair of rates and
 * converts a channel at a time, clearing the filter before each channel after the first.
 * convertInto checks the rates and the size limits, and reuses a caller's Converter only when its
 * rates match. convert and atRate are thin wrappers around the same per-channel step.
 */
#include "engine/sounds/SoundResampler.h"

#include "engine/sounds/SoundLimits.h"

#include <soxr.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace SoundResampler
{
    double convertedLength (juce::int64 numFrames, double fromRate, double toRate) noexcept
    {
        // Rounds up, so a sound never loses its last partial frame: 44100 frames from 44100 to
        // 48000 give 48000, and 1 frame from 48000 to 44100 gives ceil (0.91875) = 1.
        return std::ceil ((double) numFrames * toRate / fromRate);
    }

    //==============================================================================
    struct Converter::Resampler
    {
        soxr_t handle = nullptr;
        bool fresh = true; // nothing converted since it was made or cleared

        ~Resampler()
        {
            if (handle != nullptr)
                soxr_delete (handle);
        }
    };

    Converter::Converter (double from, double to)
        : fromRate (from), toRate (to), resampler (std::make_unique<Resampler>())
    {
        const auto quality = soxr_quality_spec (SOXR_HQ, SOXR_LINEAR_PHASE);
        const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I); // one channel: interleaved is plain
        const auto runtime = soxr_runtime_spec (1);                    // sounds are spread over threads instead
        soxr_error_t error = nullptr;
        resampler->handle = soxr_create (fromRate, toRate, 1, &error, &io, &quality, &runtime);

        // A handle that came with an error is dropped, so convertChannel returns false for it and
        // the callers silence that channel.
        if (error != nullptr && resampler->handle != nullptr)
        {
            soxr_delete (resampler->handle);
            resampler->handle = nullptr;
        }
    }

    Converter::~Converter() = default;

    bool Converter::convertChannel (const float* input, int numInputFrames, float* output, int numOutputFrames)
    {
        auto* handle = resampler->handle;

        if (handle == nullptr)
            return false;

        // Every channel starts from silence: nothing of the channel before reaches it.
        if (! resampler->fresh)
            soxr_clear (handle);

        // Set before converting, so the next call clears whatever this channel leaves in the
        // filter, even if this one fails partway.
        resampler->fresh = false;

        size_t framesIn = 0, written = 0;

        // Feeds the input until all of it is taken or the output is full; a pass where soxr
        // neither takes nor makes anything ends the loop instead of spinning.
        while (framesIn < (size_t) numInputFrames && written < (size_t) numOutputFrames)
        {
            size_t taken = 0, made = 0;

            if (soxr_process (handle, input + framesIn, (size_t) numInputFrames - framesIn, &taken, output + written,
                              (size_t) numOutputFrames - written, &made) != nullptr)
                return false;

            framesIn += taken;
            written += made;

            if (taken == 0 && made == 0)
                break;
        }

        // After the input, silence: what the filter still holds comes out, and a sound shorter than the filter's
        // delay (a single frame) still gets its frames, as the continuous signal has them.
        static constexpr float silence[256] = {};
        const double framesPerOutput = fromRate / toRate;
        // The silence allowed is the input the remaining output would need, plus 65536 frames of
        // margin for the filter's delay. For example, 10 frames missing at 44100 to 48000 give 9 +
        // 65536. This bounds the flush even if soxr keeps taking silence without producing frames.
        auto silenceLeft = (juce::int64) (((double) numOutputFrames - (double) written) * framesPerOutput) + 65536;

        while (written < (size_t) numOutputFrames && silenceLeft > 0)
        {
            size_t taken = 0, made = 0;
            const auto count = (size_t) juce::jmin ((juce::int64) std::size (silence), silenceLeft);

            if (soxr_process (handle, silence, count, &taken, output + written, (size_t) numOutputFrames - written,
                              &made) != nullptr)
                return false;

            silenceLeft -= (juce::int64) taken;
            written += made;

            if (taken == 0 && made == 0)
                break;
        }

        // Whatever soxr did not produce is zeroed, so the output always holds exactly
        // numOutputFrames.
        if (written < (size_t) numOutputFrames)
            std::memset (output + written, 0, ((size_t) numOutputFrames - written) * sizeof (float));

        return true;
    }

    //==============================================================================
    void convert (const juce::AudioBuffer<float>& input, int numInputFrames, double fromRate, double toRate,
                  juce::AudioBuffer<float>& output, int numOutputFrames)
    {
        // A new converter is made on every call, and only the channels both buffers have are
        // converted. The output must already hold numOutputFrames, and a channel that fails is
        // cleared.
        Converter converter (fromRate, toRate);
        const int numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels());

        for (int channel = 0; channel < numChannels; ++channel)
            if (! converter.convertChannel (input.getReadPointer (channel), numInputFrames,
                                            output.getWritePointer (channel), numOutputFrames))
                output.clear (channel, 0, numOutputFrames);
    }

    bool convertInto (const juce::AudioBuffer<float>& input, double fromRate, double toRate,
                      juce::AudioBuffer<float>& output, Converter* converter)
    {
        const int numChannels = input.getNumChannels();
        const int numFrames = input.getNumSamples();

        // No channels leaves an empty output and still counts as success.
        if (numChannels == 0)
        {
            output.setSize (0, 0);
            return true;
        }

        // Equal rates or an empty sound need no filter, so this is a plain copy at the same size.
        if (fromRate == toRate || numFrames == 0)
        {
            output.setSize (numChannels, numFrames, false, false, true);

            for (int channel = 0; channel < numChannels; ++channel)
                output.copyFrom (channel, 0, input, channel, 0, numFrames);

            return true;
        }

        const auto newLength = convertedLength (numFrames, fromRate, toRate);

        // Fails on a length that is not finite (a zero fromRate gives infinity), on a fromRate
        // that is not above zero (this also catches NaN), or on a size SoundLimits rejects. The
        // length is clamped to 1e18 before the cast so the conversion cannot overflow.
        if (! std::isfinite (newLength) || ! (fromRate > 0.0) ||
            ! SoundLimits::allows (numChannels, (juce::int64) juce::jmin (newLength, 1.0e18), toRate))
        {
            output.setSize (0, 0);
            return false;
        }

        const int numOutputFrames = (int) newLength;
        std::unique_ptr<Converter> ownConverter;

        // A caller's converter is used only at the same rates; its fresh flag makes each new sound
        // start from silence.
        if (converter == nullptr || converter->getFromRate() != fromRate || converter->getToRate() != toRate)
        {
            ownConverter = std::make_unique<Converter> (fromRate, toRate);
            converter = ownConverter.get();
        }

        // Every frame is written below: the memory is not cleared first.
        output.setSize (numChannels, numOutputFrames, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            if (! converter->convertChannel (input.getReadPointer (channel), numFrames,
                                             output.getWritePointer (channel), numOutputFrames))
                output.clear (channel, 0, numOutputFrames);

        return true;
    }

    // The success flag is not passed on: a failed conversion comes back as an empty buffer.
    juce::AudioBuffer<float> atRate (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
    {
        juce::AudioBuffer<float> output;
        convertInto (input, fromRate, toRate, output);
        return output;
    }
} // namespace SoundResampler

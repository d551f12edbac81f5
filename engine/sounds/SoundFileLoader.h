#pragma once

#include "engine/sounds/SoundLoadReport.h"
#include "engine/sounds/SoundResampler.h"
#include "engine/sounds/TrackSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/**
    Reads a sound's file (an audio file or a sound container record) and puts it into a sound's loading buffer at a
    given rate. The processor's loader calls it on the message thread; the conversion after a change of the
    device's rate calls it on its own threads, with their own format managers, reports and converters. Nothing else
    of the program is touched.

    A file is decoded at its own rate, in floating point, and converted in memory from there straight into the
    buffer that plays; the decoded data stays with the sound as the data it was given (TrackSound::original), so
    that a save writes it as it came and a later rate change converts from it, never from converted data.
*/
namespace SoundFileLoader
{
    struct Result
    {
        bool readAsAudio = false;   // the file was read as audio (a container: its layout was recognised)
        bool samplesLoaded = false; // at least one frame now waits in the loading buffer, at the given rate
    };

    /** A file's sound as it is stored: decoded at its own rate. */
    struct Source
    {
        bool readAsAudio = false;        // as Result::readAsAudio
        bool isContainer = false;        // a container record rather than an audio file
        std::shared_ptr<SoundData> data; // null when nothing was read
        FileStamp stamp;                 // the file as it was read
    };

    /** Decodes file (record containerIndex of a container) at its own rate. Refusals go to report. */
    Source read (juce::AudioFormatManager& formats, SoundLoadReport& report, const juce::File& file,
                 int containerIndex);

    /** Puts what read gave into target's loading buffer at rate: the data given is shared, never changed. On
        success the target's path, sampleRate (the given rate), sourceFile and original (the given data, when it
        was converted) describe it; when nothing was loaded the target is left as it was. A converter for the two
        rates, when given, is used instead of making one. */
    Result place (SoundLoadReport& report, const juce::File& file, const Source& source, TrackSound& target,
                  double rate, SoundResampler::Converter* converter = nullptr);

    /** Loads file into target's loading buffer, converted to rate: read, then place. */
    Result load (juce::AudioFormatManager& formats, SoundLoadReport& report, const juce::File& file, TrackSound& target,
                 int containerIndex, double rate);

    /** Resamples an audio file to targetRate into a temporary WAV file of 32-bit float samples and returns it; the
        source itself when it holds no audio or is at that rate; a file that does not exist when the conversion is
        refused. Refusals go to report. */
    juce::File convertToSampleRate (juce::AudioFormatManager& formats, SoundLoadReport& report,
                                    juce::AudioFormatReader& reader, const juce::File& source, double targetRate);

    /** Puts given, stored at its own rate, into target's loading buffer at rate, keeping given as target's
        original when it was converted. False, with target untouched and the refusal in report (named by name, or
        target's path when it is empty), when the stored rate is above the highest a sound may have, the converted data
       would be larger than a sound may be, or, given a budget, larger than the samples left in it (which then pays for
        them). */
    bool convertFrom (SoundLoadReport& report, TrackSound& target, std::shared_ptr<const SoundData> given, double rate,
                      juce::int64* budget = nullptr, SoundResampler::Converter* converter = nullptr,
                      const juce::String& name = {});

    /** Converts the data waiting in target's loading buffer, stored at target's sampleRate, to rate. With
        keepOriginal the data as it was becomes target's original (data that came from no file). False, with the
        loading buffer emptied and the refusal in report, when the stored rate is not one stored data may have
        (SoundLimits::minStoredRate to maxSampleRate) or convertFrom refuses it. */
    bool convertLoadingData (SoundLoadReport& report, TrackSound& target, double rate, bool keepOriginal,
                             juce::int64* budget = nullptr);
} // namespace SoundFileLoader

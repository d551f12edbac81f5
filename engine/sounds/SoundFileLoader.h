#pragma once

#include "engine/sounds/SoundLoadReport.h"
#include "engine/sounds/TrackSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Reads a sound's file (an audio file or a sound container record) into its loading buffer at a given rate. The
    processor's loader calls it on the message thread; the conversion after a change of the device's rate calls
    it on its own thread, with its own format manager, report and sound. Nothing else of the program is touched.
*/
namespace SoundFileLoader
{
    struct Result
    {
        bool readAsAudio = false;   // the file was read as audio (a container: its layout was recognised)
        bool samplesLoaded = false; // at least one frame now waits in the loading buffer, at the given rate
    };

    /** Loads file into target's loading buffer, converted to rate. On success the target's path, sampleRate (the
        given rate) and sourceFile name the file; when nothing was loaded they are left as they were. */
    Result load (juce::AudioFormatManager& formats, SoundLoadReport& report, const juce::File& file, TrackSound& target,
                 int containerIndex, double rate);

    /** Resamples an audio file to targetRate into a temporary WAV file and returns it; the source itself when it
        holds no audio; a file that does not exist when the conversion is refused. Refusals go to report. */
    juce::File convertToSampleRate (juce::AudioFormatManager& formats, SoundLoadReport& report,
                                    juce::AudioFormatReader& reader, const juce::File& source, double targetRate);

    /** Converts the data waiting in target's loading buffer, stored at target's sampleRate, to rate. With
        keepOriginal the data as it was becomes target's original (data that came from no file). False, with the
        loading buffer emptied and the refusal in report, when the stored rate is not one a sound may have
        (SoundLimits::minStoredRate to maxSampleRate), the converted data would be larger than a sound may be, or,
        given a budget, larger than the samples left in it (which then pays for them). */
    bool convertLoadingData (SoundLoadReport& report, TrackSound& target, double rate, bool keepOriginal,
                             juce::int64* budget = nullptr);
} // namespace SoundFileLoader

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/**
    What the sound loader asks of an audio file before it sizes any buffer from it: whether the framework's
    readers may be given the file, whether what they report can become a sound, and how many frames the file's
    data can really fill, whatever its header claims. [message thread]
*/
namespace AudioFileCheck
{
    /** Why an audio file cannot become a sound, with the figures its message names. */
    struct Refusal
    {
        enum class Kind
        {
            none,
            corrupt,         // the file contradicts itself or its format
            tooManyChannels, // value: the file's channels; limit: the most a sound may have
            unsupportedRate, // value: the file's rate in Hz; limit: the highest a sound may have
            tooLong          // value: the file's length in seconds; limit: the longest sound of its shape
        };

        Kind kind = Kind::none;
        double value = 0.0;
        double limit = 0.0;

        explicit operator bool() const noexcept { return kind != Kind::none; }

        /** The title and sentence of the message that names the refusal. */
        juce::String title() const;
        juce::String reason() const;

        static Refusal corrupt() { return { Kind::corrupt, 0.0, 0.0 }; }
    };

    /** A reader on an audio file, or none; when a format recognised the file but it cannot be used, no reader
        and the refusal. */
    struct CheckedReader
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        Refusal refusal;
    };

    /**
        Opens a reader on a regular file whose header the framework's readers may be given, and keeps it when
        what it reports can become a sound. The reader's lengthInSamples is then no more than the frames the
        file's data can fill (see framesTheDataCanFill), so every buffer sized from it is bounded by the file.
    */
    CheckedReader open (juce::AudioFormatManager& formats, const juce::File& file);

    /**
        The frames a reader's file can really give: its claim, but no more than the file's bytes can hold in
        its format. Uncompressed formats hold a fixed number of bytes a frame; FLAC and Ogg Vorbis streams are
        decoded and their frames counted (a header or a last page may claim billions that are not there); MP3 is
        bounded by the most frames a byte of its smallest frame can carry. Never more than atMost.
    */
    juce::int64 framesTheDataCanFill (juce::AudioFormatReader& reader, const juce::File& file, juce::int64 atMost);

    /** The frames a FLAC stream's own frames hold, counted by decoding it (one frame at a time), up to atMost.
        Reads the stream from where it is. */
    juce::int64 countFlacFrames (juce::InputStream& in, juce::int64 atMost);

    /** The refusal of a sound of this shape, or none: channels, rate and length against SoundLimits. */
    Refusal checkShape (juce::int64 numChannels, juce::int64 numFrames, double rate);

    /** The longest a sound of this many channels may be at this rate, in seconds. */
    double longestSeconds (juce::int64 numChannels, double rate);
} // namespace AudioFileCheck

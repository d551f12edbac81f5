#pragma once

/**
    Facts of the plug-in state stream shared by its writer and its reader: the header, the version written, the
    versions that added fields, and the limits the reader applies to counts it finds in a stream.
*/
namespace StateStreamFormat
{
    /** Identification text at the start of a stream; readers skip it whatever it holds. */
    constexpr const char* headerText = "Pelox KVT0 plug-in state";

    constexpr int currentVersion = 20;

    /** The version that added each group of fields; a reader reads a group when the stream's version is at least
        this. */
    namespace Added
    {
        constexpr int soundLists = 2; // also the MIDI controller switch and the view settings' resets
        constexpr int midiOutput = 4;
        constexpr int dividerStyle = 6;
        constexpr int horizontalDivider = 8;
        constexpr int playAnimation = 12;
        constexpr int randomAndEuclidean = 14; // also the random column switch
        constexpr int loopsAndFlashWindows = 16;
        constexpr int midiChannel = 18;
        constexpr int redSections = 20;
    } // namespace Added

    /** The int an embedded sound carries after its flag: the rate of its samples. Earlier writers put 4 there
        whatever the rate, and 4 still stands for the default rate (44100 Hz), so a stream at that rate is the
        same as theirs; any other rate is written in Hz. A reader that ignores the int reads either. */
    constexpr int embeddedSoundReserved = 4;
    constexpr float embeddedDefaultRate = 44100.0f;
    constexpr int lowestEmbeddedRate = 1000; // SoundLimits::minStoredRate
    constexpr int highestEmbeddedRate = 768000;

    /** The int written for samples at this rate: 4 for the default rate, else the rate rounded to a whole Hz, or
        4 when the rate cannot be stored. */
    inline int embeddedRateField (float sampleRate) noexcept
    {
        const auto rounded = (double) sampleRate + 0.5;

        if (sampleRate == embeddedDefaultRate || ! (rounded >= lowestEmbeddedRate && rounded <= highestEmbeddedRate))
            return embeddedSoundReserved;

        return (int) rounded;
    }

    /** The rate of samples stored with this int: its value where it names a rate, else the default rate. */
    inline float embeddedRateOf (int field) noexcept
    {
        return field >= lowestEmbeddedRate && field <= highestEmbeddedRate ? (float) field : embeddedDefaultRate;
    }

    /** At most this many flash windows are made from one stream, and a load adds none once the processor has
        this many. */
    constexpr int maxFlashWindows = 64;

    /** At most this many channels are taken from an embedded sound (sounds are mono or stereo). */
    constexpr int maxEmbeddedChannels = 32;

    /** Bytes of one sound record with every string empty and no sample data: path, container index, four
        floats. */
    constexpr int minimumSoundBytes = 1 + 4 + 4 * 4;
} // namespace StateStreamFormat

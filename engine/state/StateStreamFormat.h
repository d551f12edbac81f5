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

    /** The reserved int an embedded sound carries after its flag. */
    constexpr int embeddedSoundReserved = 4;

    /** At most this many flash windows are made from one stream, and a load adds none once the processor has
        this many. */
    constexpr int maxFlashWindows = 64;

    /** At most this many channels are taken from an embedded sound (sounds are mono or stereo). */
    constexpr int maxEmbeddedChannels = 32;

    /** Bytes of one sound record with every string empty and no sample data: path, container index, four
        floats. */
    constexpr int minimumSoundBytes = 1 + 4 + 4 * 4;
} // namespace StateStreamFormat

#pragma once

// Small enumerations shared by the engine and the panels. Their values are stored in the plug-in state and
// are the positions of their texts in the panels' lists, so they never change.

/** What the message thread asks the transport to do; served at the start of the next audio block. */
enum class TransportRequest : int
{
    none = 0,
    start = 1,
    stop = 2,
    restart = 3 // stop, then start
};

/** How a track chooses the sounds a hit plays. */
namespace PlayStyle
{
    enum : int
    {
        normal = 0,
        roundRobin = 1,
        random = 2,
        patternSelect = 3,
        patternVarSelect = 4,
        stepSelect = 5,
        stepVarSelect = 6,
        velocitySelect = 7,
        velocityNoVelSelect = 8,
        positionSelect = 9,
        positionVarSelect = 10,
        variationSelect = 11
    };

    constexpr int count = 12;
} // namespace PlayStyle

/** How MIDI notes drive the transport and the clock. */
namespace ClockTriggerMode
{
    enum : int
    {
        startStopButtonOnly = 0,
        noteOnOff = 1,
        noteOnPlayOnce = 2,
        notes32VelBelow20Resets = 3,
        notes32VelAbove120Resets = 4,
        notes16OnOffVelAbove120Resets = 5
    };

    constexpr int count = 6;
} // namespace ClockTriggerMode

/** How MIDI selects patterns. */
namespace RemotePatternMode
{
    enum : int
    {
        off = 0,
        noteNumber = 1,
        ccNumber = 2,
        ccValue = 3,
        ccNextPrevious = 4
    };

    constexpr int count = 5;
} // namespace RemotePatternMode

/** Sizes of the engine's grid. */
namespace EngineLimits
{
    constexpr int numTracks = 8;
    constexpr int accentRow = 8; // row index of the accent row where a row index is used
    constexpr int numPatterns = 4;
    constexpr int numVariations = 4;
    constexpr int numSteps = 16;
    constexpr int numHalves = 2;
    constexpr int bytesPerPattern = numVariations * numHalves * numSteps; // 128
    constexpr int bytesPerRow = numPatterns * bytesPerPattern;            // 512
    constexpr int ticksPerBar = 512;
    constexpr int numBuses = 8;
    constexpr int numBusChannels = numBuses * 2;
    constexpr int voicesPerTrack = 256;  // fixed voice storage per track; the oldest voice gives way when full
    constexpr int soundsPerTrack = 1000; // most sounds one track's list holds, far above any real kit
} // namespace EngineLimits

/** The internal tempo's range. Every place that sets Sequencer::internalBpm (the settings panel, the state
    stream) passes the value through limitInternalBpm, and the clock applies it again when it reads the field,
    so a tempo of 0, a negative one or a value that is not a number never reaches the tick length. */
namespace InternalTempo
{
    constexpr int minimumBpm = 20;
    constexpr int maximumBpm = 999;
    constexpr int defaultBpm = 120;

    constexpr int limitInternalBpm (int bpm) noexcept
    {
        return bpm < minimumBpm ? minimumBpm : (bpm > maximumBpm ? maximumBpm : bpm);
    }

    /** The same rule for a typed or parsed number: rounded to whole BPM; not a number gives the default. */
    constexpr int limitInternalBpm (double bpm) noexcept
    {
        if (! (bpm == bpm)) // not a number
            return defaultBpm;

        if (bpm <= (double) minimumBpm)
            return minimumBpm;

        if (bpm >= (double) maximumBpm)
            return maximumBpm;

        return (int) (bpm + 0.5);
    }
} // namespace InternalTempo

/*
 * Writes plug-in state streams byte by byte, apart from the processor's writer, so tests can
 * compare what the processor reads and writes against a layout built independently. ByteWriter
 * appends little-endian primitives, zero-terminated UTF-8 texts and raw bytes to one growing
 * vector. buildStateStream writes the head fields, the clock matrix, eight track blocks through
 * writeTrack (which passes each sound to writeSound), the accent row and, from version 16, the
 * flash-window records; each version-gated field appears only when the requested version reaches
 * it. randomStateModel fills a StateModel from fixed ranges using the juce::Random it is given, so
 * one seed always gives one model.
 */
#include "StateStreamBuilder.h"

namespace
{
    /** Little-endian primitives, written out by hand. */
    class ByteWriter
    {
    public:
        // Writes the four bytes low byte first: 0x01020304 goes out as 04 03 02 01, and -1 goes
        // out as four 0xff bytes after the unsigned conversion.
        void int32 (int value)
        {
            const auto bits = (uint32_t) value;

            // Shifts of 0, 8, 16 and 24 each keep one byte through the uint8_t cast.
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back ((uint8_t) (bits >> shift));
        }

        void float32 (float value)
        {
            uint32_t bits;
            // Copies the bit pattern instead of converting the value, so NaN, infinities and
            // negative zero reach the stream unchanged, which the tests of non-finite floats rely
            // on.
            std::memcpy (&bits, &value, sizeof (bits));
            // Reuses int32 so that floats share the integer byte order.
            int32 ((int) bits);
        }

        // A bool takes exactly one byte, 1 or 0.
        void boolean (bool value) { bytes.push_back (value ? 1 : 0); }
        // Keeps only the low eight bits: 0xff stays 0xff, while 256 would go out as 0.
        void byte (int value) { bytes.push_back ((uint8_t) value); }

        void string (const juce::String& text)
        {
            const auto* utf8 = text.toRawUTF8();
            // strlen stops at the first zero byte, so an empty text adds nothing here.
            bytes.insert (bytes.end(), utf8, utf8 + std::strlen (utf8));
            // The terminating zero marks the end of the text for the reader; an empty text is this
            // single byte.
            bytes.push_back (0);
        }

        void raw (const uint8_t* data, size_t size) { bytes.insert (bytes.end(), data, data + size); }

        // The whole stream builds up here until buildStateStream copies it out.
        std::vector<uint8_t> bytes;
    };

    void writeSound (ByteWriter& w, const SoundModel& sound, bool embedded, int version)
    {
        w.string (sound.path);
        w.int32 (sound.containerIndex);

        // Without embedding no flag is written at all, so the record goes straight from the
        // container index to the velocities.
        if (embedded)
        {
            w.boolean (true);
            // A constant 4 follows the flag, ahead of the channel and frame counts.
            w.int32 (4);
            w.int32 ((int) sound.channels.size());
            // The claimed frame count is written as given, but the loop below writes only as many
            // samples as each channel vector holds, so a model can claim more samples than the
            // stream then carries.
            w.int32 (sound.samplesPerChannel);

            // A count of zero or less writes no samples, whatever the vectors hold.
            if (sound.samplesPerChannel > 0)
                for (auto& channel : sound.channels)
                    for (float sample : channel)
                        w.float32 (sample);
        }

        w.float32 (sound.velocityLow);
        w.float32 (sound.velocityHigh);
        w.float32 (sound.volume);
        w.float32 (sound.pan);

        // Streams below version 16 have no loop flag and no loop decay.
        if (version >= 16)
        {
            w.boolean (sound.looped);
            w.float32 (sound.loopDecay);
        }
    }

    void writeTrack (ByteWriter& w, const StateModel& model, const TrackModel& track, int version)
    {
        // Five floats, in the order speed, volume, pan, attack, decay.
        for (float value : { track.speed, track.volume, track.pan, track.attack, track.decay })
            w.float32 (value);

        w.boolean (track.mute);
        w.boolean (track.solo);
        w.boolean (track.reverse);
        w.string (track.name);

        // Versions below 2 hold one sound path per track in place of a sound list.
        if (version < 2)
            w.string (track.singleSoundPath);

        w.boolean (track.useAccent);
        w.int32 (track.outputBus);
        w.string (track.lastSoundFolder);
        w.int32 (track.playStyle);

        // From version 2 the track carries its sound records, and later versions add the MIDI
        // output and the extra floats ahead of them.
        if (version >= 2)
        {
            if (version >= 4)
            {
                w.int32 (track.midiOutChannel);
                w.int32 (track.midiOutNote);
            }

            if (version >= 14)
            {
                for (float value : { track.rndVelMin, track.rndVelMax, track.euclideanOffset, track.euclideanBeats })
                    w.float32 (value);

                // The slot between the Euclidean beats and the probability is always written as
                // false.
                w.boolean (false);
                w.float32 (track.probability);
            }

            // The count comes before the records, and it is the reader's only way to know how many
            // sound records follow.
            w.int32 ((int) track.sounds.size());

            for (auto& sound : track.sounds)
                writeSound (w, sound, model.embeddedAudio, version);
        }

        // Each of the four patterns writes 16 bytes of model-wide values and 128 step bytes, 576
        // bytes per track in all, taking the track's 512 steps in order.
        for (int pattern = 0; pattern < 4; ++pattern)
        {
            // These values belong to the model, so every track block repeats the same four numbers
            // for a given pattern.
            w.int32 (model.maxVariations[pattern]);
            w.int32 (model.maxSteps[pattern]);
            w.int32 (model.nextPattern[pattern]);
            w.int32 (model.loopPattern[pattern]);
            w.raw (track.steps.data() + pattern * 128, 128);
        }
    }
} // namespace

// The header text and its zero come first, then the version. Head offsets, counted from the
// version int, run to 56 for version 20: version at 0, bpm at 6, current pattern at 14, show time
// at 27, MIDI channel at 51 and the clock matrix at 56.
juce::MemoryBlock buildStateStream (const StateModel& model, int version, const juce::String& header)
{
    ByteWriter w;
    w.string (header);
    w.int32 (version);
    w.boolean (model.embeddedAudio);
    w.boolean (model.fullScreenMode);
    w.int32 (model.internalBpm);
    w.boolean (model.useInternalBpm);
    w.boolean (model.editAllVariations);
    w.boolean (model.showMuteSoloColumn);
    w.boolean (model.showEditColumn);
    w.int32 (model.currentPattern);
    w.int32 (model.reserved1);
    w.int32 (model.reserved2);
    w.boolean (model.accentsEnabled);
    w.int32 (model.trackNameShowTime);
    w.int32 (model.trackNameJustification);
    w.int32 (model.clockTriggerMode);
    w.int32 (model.remotePatternMode);

    // Each gate below adds a field only for streams of that version or later, so the head of a
    // version-1 stream is 43 bytes long before its clock matrix.
    if (version >= 2)
        w.boolean (model.midiCcEnabled);
    if (version >= 6)
        w.byte (model.dividerStyle);
    if (version >= 8)
        w.int32 (model.horizontalDivider);
    if (version >= 12)
        w.boolean (model.playAnimation);
    if (version >= 14)
        w.boolean (model.showRandomColumn);
    if (version >= 18)
        w.int32 (model.midiChannel);
    if (version >= 20)
        w.boolean (model.showRedSections);

    // One byte per tick for all 512 ticks, at offsets 56 to 567 in a version-20 stream.
    for (bool tick : model.clockMatrix)
        w.boolean (tick);

    // All eight tracks follow, the first at offset 568 in a version-20 stream.
    for (auto& track : model.tracks)
        writeTrack (w, model, track, version);

    // For versions below 16 the 512 accent bytes end the stream.
    w.raw (model.accentSteps.data(), model.accentSteps.size());

    // With no windows, only the four-byte zero count is added.
    if (version >= 16)
    {
        w.int32 ((int) model.flashWindows.size());

        for (auto& window : model.flashWindows)
        {
            w.int32 (window.flashTrack);
            w.int32 (window.flashTime);
            w.boolean (window.fullScreen);
            // Bounds are written as one text of four integers separated by single spaces, such as
            // "100 50 480 340".
            w.string (juce::String (window.bounds.getX()) + " " + juce::String (window.bounds.getY()) + " " +
                      juce::String (window.bounds.getWidth()) + " " + juce::String (window.bounds.getHeight()));
            // Colours are written as hexadecimal text of their ARGB value.
            w.string (juce::String::toHexString ((int) window.flashColour.getARGB()));
            w.string (juce::String::toHexString ((int) window.backColour.getARGB()));
        }
    }

    return { w.bytes.data(), w.bytes.size() };
}

// The draws happen in one fixed order, so a seed reproduces a model only while the calls below
// keep that order.
StateModel randomStateModel (juce::Random& random, bool embeddedAudio, int maxSoundsPerTrack, int maxSamples)
{
    const auto chance = [&random] { return random.nextBool(); };
    // Both ends are included: nextInt (high - low + 1) yields 0 to high - low, so between (20,
    // 999) gives 20 to 999.
    const auto between = [&random] (int low, int high) { return low + random.nextInt (high - low + 1); };
    const auto unit = [&random] { return random.nextFloat(); };
    // One text in four comes out empty, so empty names and paths get tested; the rest are the stem
    // plus a number from 0 to 999.
    const auto text = [&random] (const char* stem)
    { return random.nextInt (4) == 0 ? juce::String() : juce::String (stem) + juce::String (random.nextInt (1000)); };

    StateModel model;
    model.embeddedAudio = embeddedAudio;
    model.fullScreenMode = chance();
    model.internalBpm = between (20, 999);
    model.useInternalBpm = chance();
    model.editAllVariations = chance();
    model.showMuteSoloColumn = chance();
    model.showEditColumn = chance();
    model.currentPattern = between (0, 3);
    // The reserved fields take any int, negative ones included.
    model.reserved1 = random.nextInt();
    model.reserved2 = random.nextInt();
    model.accentsEnabled = chance();
    model.trackNameShowTime = between (0, 10000);
    model.trackNameJustification = between (1, 64);
    model.clockTriggerMode = between (0, 5);
    model.remotePatternMode = between (0, 4);
    model.midiCcEnabled = chance();
    model.dividerStyle = between (0, 5);
    model.horizontalDivider = between (0, 16);
    model.playAnimation = chance();
    model.showRandomColumn = chance();
    model.midiChannel = between (0, 16);
    model.showRedSections = chance();

    // Each tick is set with a chance of one in five.
    for (auto& tick : model.clockMatrix)
        tick = random.nextInt (5) == 0;

    for (int pattern = 0; pattern < 4; ++pattern)
    {
        model.maxVariations[pattern] = between (1, 4);
        model.maxSteps[pattern] = between (1, 16);
        // The next pattern may be -1 as well as a pattern index.
        model.nextPattern[pattern] = between (-1, 3);
        model.loopPattern[pattern] = between (1, 99);
    }

    for (auto& step : model.accentSteps)
        step = (uint8_t) random.nextInt (256);

    for (auto& track : model.tracks)
    {
        track.speed = unit() * 4.0f;
        track.volume = unit() * 2.0f;
        track.pan = unit() * 2.0f - 1.0f;
        track.attack = unit();
        track.decay = unit();
        track.mute = chance();
        track.solo = chance();
        track.reverse = chance();
        track.name = text ("Kick ");
        // Drawn for every version, although only streams below version 2 write it.
        track.singleSoundPath = text ("/nowhere/sound");
        track.useAccent = chance();
        track.outputBus = between (0, 7);
        track.lastSoundFolder = text ("/nowhere/folder");
        track.playStyle = between (0, 11);
        track.midiOutChannel = between (-1, 15);
        track.midiOutNote = between (0, 127);
        track.rndVelMin = unit();
        track.rndVelMax = unit();
        track.euclideanOffset = (float) between (0, 15);
        track.euclideanBeats = (float) between (0, 16);
        track.probability = unit();

        for (auto& step : track.steps)
            step = (uint8_t) random.nextInt (256);

        // Anywhere from zero to maxSoundsPerTrack sounds, so empty sound lists occur.
        const int numSounds = random.nextInt (maxSoundsPerTrack + 1);

        for (int i = 0; i < numSounds; ++i)
        {
            SoundModel sound;
            sound.path = text ("/nowhere/sound");
            sound.containerIndex = between (0, 5);

            // Samples are drawn only for embedded models; otherwise channels stays empty and
            // samplesPerChannel stays zero.
            if (embeddedAudio)
            {
                const int numChannels = between (1, 2);
                // Each channel then gets exactly this many samples in -1 to 1, so the vectors
                // always match the claimed count.
                sound.samplesPerChannel = random.nextInt (maxSamples + 1);

                for (int channel = 0; channel < numChannels; ++channel)
                {
                    sound.channels.emplace_back();

                    for (int s = 0; s < sound.samplesPerChannel; ++s)
                        sound.channels.back().push_back (unit() * 2.0f - 1.0f);
                }
            }

            sound.velocityLow = unit();
            sound.velocityHigh = unit();
            sound.volume = unit() * 4.0f;
            sound.pan = unit() * 2.0f - 1.0f;
            sound.looped = chance();
            sound.loopDecay = unit();
            track.sounds.push_back (sound);
        }
    }

    // Zero, one or two windows.
    const int numWindows = random.nextInt (3);

    for (int i = 0; i < numWindows; ++i)
    {
        FlashWindowRecord window;
        window.flashTrack = between (-1, 7);
        window.flashTime = between (10, 1000);
        window.fullScreen = chance();
        // Widths and heights start at 100, so no window drawn here has an empty size.
        window.bounds = { between (0, 800), between (0, 500), between (100, 600), between (100, 400) };
        // Any 32-bit value, alpha included.
        window.flashColour = juce::Colour ((juce::uint32) random.nextInt());
        window.backColour = juce::Colour ((juce::uint32) random.nextInt());
        model.flashWindows.push_back (window);
    }

    return model;
}

// Writes the seed corpora of the fuzz targets from the test builders. Usage: pelox_fuzz_seeds <corpus folder>
// (the repository's fuzz/corpus). Each seed starts with the selector byte its target reads first.

#include "SoundContainerBuilder.h"
#include "SoundMapBuilder.h"
#include "StateStreamBuilder.h"

#include "engine/sequencer/SequencerTrack.h"
#include "engine/sounds/SoundMapFile.h"

#include "engine/patterns/PatternTextFile.h"
#include "ui/standalone/HostSettingsFile.h"

#include <iostream>
#include <string>

namespace
{
    namespace cb = ContainerBuilder;

    // Puts the selector byte ahead of the payload and replaces any earlier seed of that name,
    // creating the target's folder first so it need not exist beforehand.
    void writeSeed (const juce::File& folder, const juce::String& name, juce::uint8 selector,
                    const juce::MemoryBlock& bytes)
    {
        folder.createDirectory();
        juce::MemoryBlock seed (&selector, 1);
        seed.append (bytes.getData(), bytes.getSize());
        folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
    }

    // Sine of amplitude 0.5, advancing 0.06 radians per frame on channel 0 and 0.12 on channel 1,
    // so each channel carries different samples.
    juce::AudioBuffer<float> tone (int numChannels, int numFrames)
    {
        juce::AudioBuffer<float> samples (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int frame = 0; frame < numFrames; ++frame)
                samples.setSample (channel, frame, 0.5f * std::sin (0.06f * (float) ((channel + 1) * frame)));

        return samples;
    }

    // The stream writes into block without appending. On success the writer owns the stream, and
    // resetting it flushes and deletes both before the block is returned. On failure the stream is
    // deleted here and an empty block is returned.
    juce::MemoryBlock audioFile (juce::AudioFormat& format, const juce::AudioBuffer<float>& samples, double rate,
                                 int bits, int quality = 0)
    {
        juce::MemoryBlock block;
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream, rate, (unsigned int) samples.getNumChannels(), bits, {}, quality));

        if (writer == nullptr)
        {
            delete stream;
            std::cerr << "no writer for " << format.getFormatName() << "\n";
            return block;
        }

        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        writer.reset();
        return block;
    }
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument, the corpus folder, is accepted.
    if (argc != 2)
    {
        std::cerr << "usage: pelox_fuzz_seeds <corpus folder>\n";
        return 1;
    }

    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto containers = corpus.getChildFile ("fuzz_sound_container");

    const auto int16Record = cb::int16Record (2, { { 1, -2, 3, -4, 5 }, { 100, 200, -300, 400, 32767 } });
    const auto monoRecord = cb::int16Record (1, { { -32768, 16384, 0 } });
    const auto floatRecord = cb::float32Record (1, { { 0.5f, -0.25f, 0.125f } });
    const auto flacRecord = cb::flacRecord (tone (1, 64), 48000.0);
    // The same samples as monoRecord stored uncompressed, so one container seed holds both forms.
    auto rawRecord = monoRecord;
    rawRecord.compressFrames = false;

    writeSeed (containers, "bin-int16", 0, cb::bin ({ int16Record }));
    writeSeed (containers, "bin-float", 0, cb::bin ({ floatRecord }));
    writeSeed (containers, "bin-flac", 0, cb::bin ({ flacRecord }));
    writeSeed (containers, "bin-three-records", 2, cb::bin ({ flacRecord, rawRecord, monoRecord }));
    // Gives the corpus a record whose declared frame count exceeds the data it carries.
    auto flacClaimingMore = flacRecord;
    flacClaimingMore.frameCount = 1000; // the stream holds 64
    writeSeed (containers, "bin-flac-claims-more", 0, cb::bin ({ flacClaimingMore }));
    writeSeed (containers, "sound-int16", 0, cb::soundStream ({ int16Record }));
    writeSeed (containers, "sound-three-records", 2, cb::soundStream ({ monoRecord, flacRecord, int16Record }));
    writeSeed (containers, "pzip", 0, cb::pzip (monoRecord));
    writeSeed (containers, "pzip-short", 0, cb::pzip (monoRecord, false));

    // Selector: extension index (wav, aif, flac, ogg, mp3) + 5 for a processor at 48000 Hz instead of 44100.
    const auto files = corpus.getChildFile ("fuzz_sound_file");
    // Adding 5 keeps the extension index recoverable. For example, 0 + 5 is a WAV file read by a
    // processor at 48000 Hz, and 2 + 5 a FLAC file.
    constexpr juce::uint8 at48k = 5;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    writeSeed (files, "wav-16-mono", 0, audioFile (wav, tone (1, 200), 44100.0, 16));
    writeSeed (files, "wav-24-stereo-converted", 0 + at48k, audioFile (wav, tone (2, 100), 44100.0, 24));
    // 22050 Hz differs from the 44100 Hz processor of selector 0, so this file needs rate
    // conversion.
    writeSeed (files, "wav-32-float-converted", 0, audioFile (wav, tone (1, 100), 22050.0, 32));
    writeSeed (files, "aiff-16-stereo", 1, audioFile (aiff, tone (2, 100), 44100.0, 16));
    writeSeed (files, "flac-16-converted", 2 + at48k, audioFile (flac, tone (1, 300), 44100.0, 16));
    writeSeed (files, "ogg-mono", 3, audioFile (ogg, tone (1, 300), 44100.0, 16));

    juce::MemoryBlock mp3;
    // With the corpus at fuzz/corpus, the parent is fuzz and its sibling path resolves to
    // tests/fixtures/tone-44100-mono.mp3 at the repository root.
    const auto fixture = corpus.getParentDirectory().getSiblingFile ("tests/fixtures/tone-44100-mono.mp3");

    if (! fixture.loadFileAsData (mp3))
    {
        std::cerr << "missing " << fixture.getFullPathName() << "\n";
        // A missing fixture stops the run with a failure before the later seed folders are
        // written.
        return 1;
    }

    // An AIFF file whose header alone says what its samples are (a COMM chunk of 16-bit mono and an SSND chunk
    // of four frames), and an extensible WAV file with a channel mask: the fields the readers act on first.
    juce::MemoryOutputStream aiffHeader;
    aiffHeader.write ("FORM", 4);
    // The size 54 counts the 4-byte form type, the COMM chunk (8-byte header plus 18-byte body)
    // and the SSND chunk (8-byte header plus 16-byte body).
    aiffHeader.writeIntBigEndian (4 + 26 + 24);
    aiffHeader.write ("AIFFCOMM", 8);
    // 18 bytes: channels (2), frame count (4), bit depth (2) and the 10-byte rate.
    aiffHeader.writeIntBigEndian (18);
    aiffHeader.writeShortBigEndian (1);                                           // channels
    aiffHeader.writeIntBigEndian (4);                                             // frames
    aiffHeader.writeShortBigEndian (16);                                          // bits
    const juce::uint8 rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 }; // 80-bit float
    aiffHeader.write (rate44100, sizeof (rate44100));
    aiffHeader.write ("SSND", 4);
    // 16 bytes: 8 for offset and block size, then 8 bytes of samples, which is four 16-bit mono
    // frames.
    aiffHeader.writeIntBigEndian (16);
    aiffHeader.writeRepeatedByte (0, 8); // offset and block size
    aiffHeader.writeRepeatedByte (0x11, 8);
    writeSeed (files, "aiff-16-mono-minimal", 1, aiffHeader.getMemoryBlock());

    // An extensible WAV file of 5.1 surround: its channel mask names six speaker positions.
    {
        juce::MemoryBlock surround;
        // Same ownership pattern as audioFile, but the channel-set overload gives the writer a 5.1
        // layout, so tone supplies six channels.
        auto* stream = new juce::MemoryOutputStream (surround, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, 44100.0, juce::AudioChannelSet::create5point1(), 16, {}, 0));

        if (writer == nullptr)
        {
            delete stream;
            std::cerr << "no 5.1 WAV writer\n";
            return 1;
        }

        const auto samples = tone (6, 40);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        writer.reset();
        writeSeed (files, "wav-extensible-5.1", 0, surround);
    }

    // The same MP3 bytes serve selector 4 and 4 + 5, read at both processor rates.
    writeSeed (files, "mp3-mono", 4, mp3);
    writeSeed (files, "mp3-mono-converted", 4 + at48k, mp3);

    // Exported pattern files. Selector: bits 0..1 the pattern read into, bits 2..5 the rows exported again
    // (0 all, 1..8 a track, 9 the accent row).
    const auto patternFiles = corpus.getChildFile ("fuzz_pattern_file");
    std::array<TrackSteps, PatternTextFile::numRows> rows;

    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].bytes.size(); ++i)
        {
            // Every kind of token: off, full velocity, chance steps, values in parentheses.
            const auto n = (int) ((r * 7 + i * 13) % 64);
            // Bytes run in blocks of numSteps, and odd blocks count as second halves. Neither
            // those nor the accent row get the chance flag.
            const bool secondHalf = (i / EngineLimits::numSteps) % 2 == 1;
            const int value = n < 24 ? 0 : (n < 40 ? 127 : n * 5 % 128);
            const bool chance = ! secondHalf && r != (size_t) EngineLimits::accentRow && n % 7 == 0 && value > 0;
            rows[r].bytes[i] = (uint8_t) (chance ? (value | TrackSteps::chanceFlag) : value);
        }

    // The contents hold pointers into rows, which outlives every call. Repeated "Name" entries
    // give the file duplicate track names.
    const auto exported = [&rows] (int pattern, int variations, int steps, int selection)
    {
        PatternTextFile::Contents contents;

        for (size_t r = 0; r < rows.size(); ++r)
            contents.rows[r] = &rows[r];

        contents.trackNames = { "Name", "Kick", "Snare", "Hat", "Name", "Name", "Name", "Name" };
        contents.pattern = pattern;
        contents.variations = variations;
        contents.steps = steps;
        contents.selection = selection;
        return PatternTextFile::write (contents);
    };

    // Only the UTF-8 bytes are kept, with no terminating zero.
    const auto asText = [] (const juce::String& text)
    { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    writeSeed (patternFiles, "all-tracks", 1, asText (exported (0, 2, 16, PatternTextFile::allRows)));
    // 0 | (2 << 2) = 8 reads into pattern 0 and exports track 2. In the accent seed, 3 | (9 << 2)
    // = 39 selects pattern 3 and the accent row.
    writeSeed (patternFiles, "all-tracks-4x16", 0 | (2 << 2), asText (exported (3, 4, 16, PatternTextFile::allRows)));
    writeSeed (patternFiles, "track-2-kick", 2 | (2 << 2), asText (exported (1, 2, 16, 1)));
    writeSeed (patternFiles, "accent-1x4", 3 | (9 << 2), asText (exported (2, 1, 4, EngineLimits::accentRow)));
    // The replacements turn the exporter's text into tab-indented lines with bare line feeds, so
    // the reader also sees those separators.
    writeSeed (patternFiles, "track-3-tabs-lf", 1 | (3 << 2),
               asText (exported (1, 2, 7, 2).replace ("    V", "\tV").replace ("\r\n", "\n")));

    // Selector: bit 0 set for a whole zlib file (else the decompressed data); the rest modulo 9 is 0 for the
    // stored tracks or 1 + the track every record goes into.
    const auto maps = corpus.getChildFile ("fuzz_sound_map");
    constexpr juce::uint8 zlibFile = 1;
    // 8 leaves 4 above bit 0, and 4 modulo 9 is 1 + track 3. With zlibFile the seed's selector is
    // 9.
    constexpr juce::uint8 intoTrack3 = (1 + 3) << 1;
    std::vector<SequencerTrack> tracks (EngineLimits::numTracks);

    // Tracks 0, 3 and 6 get a sound with their index as play style. Track 3's path has a different
    // extension and only track 6 loops. 1 + track % 2 makes tracks 0 and 6 mono and track 3
    // stereo.
    for (int track = 0; track < EngineLimits::numTracks; track += 3) // tracks 1, 2, 4, 5 and 7 stay empty
    {
        tracks[(size_t) track].playStyle = track;
        auto sound = std::make_unique<TrackSound>();
        sound->path = "/sounds/tone-" + juce::String (track) + (track == 3 ? ".peloxsound" : ".wav");
        sound->containerIndex = track;
        sound->looped = track == 6;
        sound->buffers[0] = tone (1 + track % 2, 8);
        tracks[(size_t) track].sounds.push_back (std::move (sound));
    }

    // A second sound on track 3 with empty buffers exercises a record with nothing to store.
    tracks[3].sounds.push_back (std::make_unique<TrackSound>()); // no channels, no frames

    juce::MemoryOutputStream multiData, multiFile, singleFile;
    // The multi seeds cover tracks 0 to 7, while the single file covers only track 3, matching the
    // intoTrack3 selector.
    SoundMapFile::writeData (multiData, tracks.data(), 0, 7);
    SoundMapFile::writeCompressed (multiFile, tracks.data(), 0, 7);
    SoundMapFile::writeCompressed (singleFile, tracks.data(), 3, 3);
    writeSeed (maps, "multi-data", 0, multiData.getMemoryBlock());
    writeSeed (maps, "multi-file", zlibFile, multiFile.getMemoryBlock());
    writeSeed (maps, "single-file-into-track-3", zlibFile | intoTrack3, singleFile.getMemoryBlock());

    SoundMapBuilder::Map versionOne;
    versionOne.version = 1;
    versionOne.tracks = {
        { 5, 2, SoundMapBuilder::countOfSounds, { SoundMapBuilder::SoundRecord::withSamples ({ { 0.5f, -0.5f } }) } }
    };
    writeSeed (maps, "version-1-data", 0, SoundMapBuilder::data (versionOne));

    // The standalone program's settings file (no selector: the whole seed is the file), as its own save writes it
    // (as the framework's properties file did), and one with the XML the reader takes beyond that.
    const auto settings = corpus.getChildFile ("fuzz_settings_file");
    settings.createDirectory();
    // A fixed seed makes the session stream the same on every run.
    juce::Random random (29);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    // The device name needs XML escaping, so the stored setup string carries entities.
    setup.setAttribute ("audioOutputDeviceName", "system & \"others\"");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", juce::String::fromUTF8 ("Keys \xc3\xbc\x01"));
    juce::StringPairArray values (false);
    const auto state = buildStateStream (randomStateModel (random, false, 1, 2), 20);
    values.set (HostSettingsFile::sessionKey, state.toBase64Encoding());
    values.set (HostSettingsFile::audioSetupKey,
                setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    // A negative coordinate is kept as text, like every value in the file.
    values.set ("windowX", "120");
    values.set ("windowY", "-4");

    // A failed save only warns; main still returns 0.
    if (HostSettingsFile::save (settings.getChildFile ("program-save"), values).failed())
        std::cerr << "the settings seed could not be written\n";

    // Hand-written XML with a declaration, comments, numeric character references, a single-quoted
    // attribute and CDATA, forms the program's own save does not produce.
    const std::string beyond = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- settings -->\n"
                               "<PROPERTIES>\n  <VALUE name='windowX' val='&#49;&#x32;'/>\n  <VALUE name=\"audioSetup\">"
                               "<DEVICESETUP><![CDATA[text]]>&lt;&amp;&gt;</DEVICESETUP></VALUE>\n</PROPERTIES>\n"
                               "<!-- end -->\n";
    // Written directly rather than through writeSeed, since this target reads the whole seed as
    // the file with no selector byte.
    settings.getChildFile ("declaration-comments-cdata").replaceWithData (beyond.data(), beyond.size());
    return 0;
}

#include "MessageRecorder.h"
#include "ProcessorHarness.h"
#include "SoundContainerBuilder.h"
#include "SoundTestHelpers.h"

#include "StateStreamBuilder.h"

#include "engine/sounds/SoundResampler.h"

#include <FLAC/stream_encoder.h>
#include <ogg/ogg.h>

namespace
{
    class SoundFile : public ::testing::Test
    {
    protected:
        SoundFile()
        {
            if (harness->formatManager.getNumKnownFormats() == 0)
                harness->formatManager.registerBasicFormats();
        }

        /** Loads the file into the test's sound with the processor at this rate; the sound starts out with old
            data and its embedded flag set, which every load clears. */
        bool load (const juce::File& file, float processorRate = 44100.0f)
        {
            harness->sampleRate.store (processorRate);
            sound.embedded = true;
            const bool result = harness->loadSoundFile (file, &sound, 0, &samplesLoaded);
            EXPECT_FALSE (sound.embedded);
            return result;
        }

        juce::File writeAudio (const juce::String& name, const juce::AudioBuffer<float>& samples, double rate,
                               int bits = 16)
        {
            auto file = scratch.folder.getChildFile (name);
            file.deleteFile(); // a file output stream appends to what is there
            auto* format = harness->formatManager.findFormatForFileExtension (file.getFileExtension());
            auto* stream = new juce::FileOutputStream (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream, rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
            EXPECT_NE (writer, nullptr) << name;

            if (writer == nullptr)
                delete stream;
            else
                writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());

            return file;
        }

        /** Files the conversion left in the temporary folder for a source of this name. */
        static int countTemporaryFiles (const juce::String& sourceStem)
        {
            return juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNumberOfChildFiles (juce::File::findFiles, "*temp_" + sourceStem + ".wav");
        }

        const juce::AudioBuffer<float>& loaded() { return sound.loadingSamples(); }

        ProcessorHarness harness;
        ScratchFolder scratch;
        MessageRecorder recorder;
        TrackSound sound;
        bool samplesLoaded = false;
    };

    /** A mono FLAC file of this many frames; 20-bit samples are a depth the framework reads but its WAV writer
        cannot write. */
    juce::MemoryBlock flacBytes (int numFrames, unsigned rate, unsigned bits = 20)
    {
        juce::MemoryBlock bytes;
        auto* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels (encoder, 1);
        FLAC__stream_encoder_set_bits_per_sample (encoder, bits);
        FLAC__stream_encoder_set_sample_rate (encoder, rate);

        const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t numBytes, unsigned,
                               unsigned, void* block) -> FLAC__StreamEncoderWriteStatus
        {
            static_cast<juce::MemoryBlock*> (block)->append (buffer, numBytes);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        };

        FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &bytes);
        std::vector<FLAC__int32> samples ((size_t) numFrames);

        for (int frame = 0; frame < numFrames; ++frame)
            samples[(size_t) frame] = ((frame * 977) % 400000 - 200000) >> (20 - juce::jmin (20u, bits));

        FLAC__stream_encoder_process_interleaved (encoder, samples.data(), (unsigned) numFrames);
        FLAC__stream_encoder_finish (encoder);
        FLAC__stream_encoder_delete (encoder);
        return bytes;
    }

    /** An AIFF file: a COMM chunk with these fields (the rate as an 80-bit float) and, when dataBytes is not
        negative, an SSND chunk of that many bytes of silence. */
    juce::MemoryBlock aiffBytes (int numChannels, int numFrames, int bits, juce::uint32 rate, int dataBytes)
    {
        constexpr int commLength = 18;
        constexpr int ssndHeadLength = 8; // offset and block size
        const int ssndLength = dataBytes < 0 ? 0 : 8 + ssndHeadLength + dataBytes;
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian (4 + 8 + commLength + ssndLength);
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (commLength);
        out.writeShortBigEndian ((short) numChannels);
        out.writeIntBigEndian (numFrames);
        out.writeShortBigEndian ((short) bits);

        // Normalised: the highest set bit of the rate is the mantissa's top bit.
        const int exponent = juce::findHighestSetBit (rate);
        out.writeShortBigEndian ((short) (16383 + exponent));
        out.writeInt64BigEndian ((juce::int64) ((juce::uint64) rate << (63 - exponent)));

        if (dataBytes >= 0)
        {
            out.write ("SSND", 4);
            out.writeIntBigEndian (ssndHeadLength + dataBytes);
            out.writeRepeatedByte (0, (size_t) ssndHeadLength + (size_t) dataBytes);
        }

        return out.getMemoryBlock();
    }

    /** A WAVE_FORMAT_EXTENSIBLE file of 16-bit PCM frames with this channel mask. */
    juce::MemoryBlock extensibleWavBytes (int numChannels, juce::uint32 channelMask, int numFrames)
    {
        constexpr int bits = 16;
        constexpr int fmtLength = 40;
        const int dataBytes = numFrames * numChannels * bits / 8;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (4 + 8 + fmtLength + 8 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (fmtLength);
        out.writeShort ((short) 0xfffe);
        out.writeShort ((short) numChannels);
        out.writeInt (44100);
        out.writeInt (44100 * numChannels * bits / 8);
        out.writeShort ((short) (numChannels * bits / 8));
        out.writeShort ((short) bits);
        out.writeShort (22); // size of the extension
        out.writeShort ((short) bits);
        out.writeInt ((int) channelMask);
        // KSDATAFORMAT_SUBTYPE_PCM
        const juce::uint8 pcmGuid[] = { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.write (pcmGuid, sizeof (pcmGuid));
        out.write ("data", 4);
        out.writeInt (dataBytes);
        out.writeRepeatedByte (0, (size_t) dataBytes);
        return out.getMemoryBlock();
    }

    /** A mono Ogg Vorbis file whose identification header claims this channel count and rate; the page that
        holds it gets its checksum again, so the framework's reader opens it. */
    /** These samples as a mono Ogg Vorbis file at 44100 Hz, as the framework's writer makes it. */
    juce::MemoryBlock monoOggVorbis (const juce::AudioBuffer<float>& samples)
    {
        juce::MemoryBlock block;
        juce::OggVorbisAudioFormat format;
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);

        if (writer == nullptr)
        {
            delete stream;
            return block;
        }

        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        writer.reset();
        return block;
    }

    juce::MemoryBlock oggVorbisClaiming (juce::uint8 numChannels, juce::uint32 rate)
    {
        juce::AudioBuffer<float> silence (1, 500);
        silence.clear();
        auto block = monoOggVorbis (silence);

        auto* bytes = static_cast<juce::uint8*> (block.getData());
        constexpr int pageHeaderLength = 27; // then one lacing value per segment
        const int numSegments = bytes[pageHeaderLength - 1];
        const int headerLength = pageHeaderLength + numSegments;
        int bodyLength = 0;

        for (int i = 0; i < numSegments; ++i)
            bodyLength += bytes[pageHeaderLength + i];

        // The identification packet: type 1, "vorbis", a 32-bit version, channels, then the rate.
        auto* packet = bytes + headerLength;
        EXPECT_EQ (juce::String (juce::CharPointer_ASCII ((const char*) packet + 1), 6), "vorbis");
        packet[11] = numChannels;
        const juce::uint32 rateLE = juce::ByteOrder::swapIfBigEndian (rate);
        std::memcpy (packet + 12, &rateLE, sizeof (rateLE));

        ogg_page page { bytes, headerLength, packet, bodyLength };
        ogg_page_checksum_set (&page);
        return block;
    }

    /** A mono Ogg Vorbis file of this many frames at 44100 Hz whose last page claims another granule position
        (the frame count the framework's reader reports); the page gets its checksum again. */
    juce::MemoryBlock oggVorbisEndingAt (int numFrames, juce::int64 lastGranule)
    {
        auto block = monoOggVorbis (makeTone (1, numFrames));

        auto* bytes = static_cast<juce::uint8*> (block.getData());
        const auto size = (int) block.getSize();
        int lastPage = -1;

        for (int i = 0; i + 4 <= size; ++i)
            if (std::memcmp (bytes + i, "OggS", 4) == 0)
                lastPage = i;

        constexpr int pageHeaderLength = 27; // then one lacing value per segment
        constexpr int granuleOffset = 6;
        EXPECT_GE (lastPage, 0);

        if (lastPage < 0 || lastPage + pageHeaderLength > size)
            return block;

        auto* page = bytes + lastPage;

        for (int i = 0; i < 8; ++i)
            page[granuleOffset + i] = (juce::uint8) ((juce::uint64) lastGranule >> (8 * i));

        const int numSegments = page[pageHeaderLength - 1];
        const int headerLength = pageHeaderLength + numSegments;
        int bodyLength = 0;

        for (int i = 0; i < numSegments; ++i)
            bodyLength += page[pageHeaderLength + i];

        ogg_page oggPage { page, headerLength, page + headerLength, bodyLength };
        ogg_page_checksum_set (&oggPage);
        return block;
    }

    juce::AudioBuffer<float> onInt16Grid (juce::AudioBuffer<float> samples)
    {
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            for (int frame = 0; frame < samples.getNumSamples(); ++frame)
                samples.setSample (channel, frame,
                                   std::round (samples.getSample (channel, frame) * 32768.0f) / 32768.0f);

        return samples;
    }

    double rms (const juce::AudioBuffer<float>& samples, int channel)
    {
        return samples.getNumSamples() > 0 ? samples.getRMSLevel (channel, 0, samples.getNumSamples()) : 0.0;
    }
} // namespace

// Every audio format the loader reads, at the processor's rate: read directly, no conversion.
TEST_F (SoundFile, EveryFormatLoadsAtTheProcessorRate)
{
    const auto tone = onInt16Grid (makeTone (2, 2000));
    constexpr double toneRms = 0.5 / juce::MathConstants<double>::sqrt2;

    const auto mp3 = scratch.folder.getChildFile ("tone.mp3");
    ASSERT_TRUE (juce::File (PELOX_SOURCE_DIR).getChildFile ("tests/fixtures/tone-44100-mono.mp3").copyFileTo (mp3));

    struct Case
    {
        juce::File file;
        int channels;
        bool lossless;
    };

    const Case cases[] = {
        { writeAudio ("tone.wav", tone, 44100.0), 2, true },
        { writeAudio ("tone.aiff", tone, 44100.0), 2, true },
        { writeAudio ("tone.flac", tone, 44100.0), 2, true },
        { writeAudio ("tone.ogg", tone, 44100.0), 2, false },
        { mp3, 1, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        fillWithOldSound (sound);

        ASSERT_TRUE (load (c.file));
        EXPECT_TRUE (samplesLoaded);
        EXPECT_EQ (sound.path, c.file.getFullPathName());
        EXPECT_EQ (sound.sampleRate, 44100.0f);
        ASSERT_EQ (loaded().getNumChannels(), c.channels);
        EXPECT_EQ (countTemporaryFiles ("tone"), 0);

        if (c.lossless)
        {
            ASSERT_EQ (loaded().getNumSamples(), tone.getNumSamples());

            for (int channel = 0; channel < 2; ++channel)
                for (int frame = 0; frame < tone.getNumSamples(); ++frame)
                    ASSERT_EQ (loaded().getSample (channel, frame), tone.getSample (channel, frame));
        }
        else
        {
            EXPECT_GT (loaded().getNumSamples(), 1500);
            EXPECT_NEAR (rms (loaded(), 0), toneRms, 0.05);
        }
    }
}

// A file at another rate becomes ceil(n x target / rate) frames at the processor's rate, following the same
// waveform, and leaves no temporary file behind.
TEST_F (SoundFile, ConvertedLengthAndWaveform)
{
    struct Case
    {
        double fileRate;
        float processorRate;
        int numFrames;
        int expectedFrames;
    };

    const Case cases[] = {
        { 48000.0, 44100.0f, 1000, 919 }, // 918.75 rounds up
        { 22050.0, 44100.0f, 333, 666 },
        { 44100.0, 48000.0f, 441, 480 },
        { 44100.0, 44100.5f, 1000, 1001 }, // any difference in rate converts
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fileRate);
        // A slow sine: one cycle per 200 ms at whatever rate, so the converted curve is known.
        const auto cyclesPerFrame = 5.0 / c.fileRate;
        const auto file = writeAudio ("rate-converted.wav", makeTone (2, c.numFrames, cyclesPerFrame), c.fileRate, 24);

        ASSERT_TRUE (load (file, c.processorRate));
        EXPECT_TRUE (samplesLoaded);
        ASSERT_EQ (loaded().getNumChannels(), 2);
        EXPECT_EQ (loaded().getNumSamples(), c.expectedFrames);
        EXPECT_EQ (sound.sampleRate, c.processorRate);
        EXPECT_EQ (sound.path, file.getFullPathName());
        EXPECT_EQ (countTemporaryFiles ("rate-converted"), 0);
        EXPECT_TRUE (file.existsAsFile());

        const auto outCyclesPerFrame = 5.0 / c.processorRate;

        for (int frame = 10; frame < c.expectedFrames - 10; frame += 7)
            ASSERT_NEAR (loaded().getSample (0, frame),
                         0.5 * std::sin (juce::MathConstants<double>::twoPi * outCyclesPerFrame * frame), 0.01)
                << "frame " << frame;
    }
}

// Each channel is converted on its own from a clean start: equal channels stay equal, and a silent channel stays
// silent from its first frame, however loud the channel before it ends.
TEST_F (SoundFile, StereoChannelsAreConvertedIndependently)
{
    constexpr int numFrames = 480;
    juce::AudioBuffer<float> samples (2, numFrames);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        const float ramp = (float) frame / (float) (numFrames - 1); // ends at 1, starts at 0
        samples.setSample (0, frame, ramp);
        samples.setSample (1, frame, ramp);
    }

    auto file = writeAudio ("ramp.wav", samples, 48000.0, 32);
    ASSERT_TRUE (load (file, 44100.0f));

    for (int frame = 0; frame < loaded().getNumSamples(); ++frame)
        ASSERT_EQ (loaded().getSample (1, frame), loaded().getSample (0, frame)) << "frame " << frame;

    samples.clear (1, 0, numFrames);
    file = writeAudio ("ramp.wav", samples, 48000.0, 32);
    ASSERT_TRUE (load (file, 44100.0f));

    for (int frame = 0; frame < loaded().getNumSamples(); ++frame)
        ASSERT_EQ (loaded().getSample (1, frame), 0.0f) << "frame " << frame;
}

// The conversion to a file writes the converted samples as floats: values beyond full scale and below the 16- or
// 24-bit step survive exactly as the in-memory conversion makes them. The source is left as it was.
TEST_F (SoundFile, ConversionToAFileKeepsTheFloatSamples)
{
    juce::AudioBuffer<float> samples (2, 2000);

    for (int frame = 0; frame < samples.getNumSamples(); ++frame)
    {
        const double phase = juce::MathConstants<double>::twoPi * 300.0 * frame / 48000.0;
        samples.setSample (0, frame, (float) (1.5 * std::sin (phase)));    // beyond full scale
        samples.setSample (1, frame, (float) (1.0e-6 * std::sin (phase))); // below a 16-bit step
    }

    const auto source = writeAudio ("quiet-and-loud.wav", samples, 48000.0, 32);
    juce::MemoryBlock sourceBytes, sourceBytesAfter;
    ASSERT_TRUE (source.loadFileAsData (sourceBytes));
    const auto converted = harness->convertToSampleRate (source, 44100.0);
    ASSERT_NE (converted, source);
    ASSERT_TRUE (converted.existsAsFile());

    std::unique_ptr<juce::AudioFormatReader> reader (harness->formatManager.createReaderFor (converted));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_TRUE (reader->usesFloatingPointData);
    juce::AudioBuffer<float> read ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&read, 0, read.getNumSamples(), 0, true, true);
    reader.reset();

    const auto expected = SoundResampler::atRate (samples, 48000.0, 44100.0);
    ASSERT_EQ (read.getNumSamples(), expected.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < read.getNumSamples(); ++frame)
            ASSERT_EQ (read.getSample (channel, frame), expected.getSample (channel, frame))
                << "channel " << channel << ", frame " << frame;

    ASSERT_TRUE (source.loadFileAsData (sourceBytesAfter));
    EXPECT_EQ (sourceBytesAfter, sourceBytes);
    converted.deleteFile();
}

TEST_F (SoundFile, EmptyFileAtAnotherRateShowsNoAudio)
{
    const auto file = scratch.write ("empty.wav", wavBytes (1, 48000, 16, 0, 0));
    fillWithOldSound (sound);

    EXPECT_TRUE (load (file, 44100.0f));
    EXPECT_FALSE (samplesLoaded); // nothing to swap in
    EXPECT_EQ (loaded().getNumChannels(), 1);
    EXPECT_EQ (loaded().getNumSamples(), 0);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (countTemporaryFiles ("empty"), 0);
    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].icon, Notifier::Icon::warning);
    EXPECT_EQ (recorder.messages[0].title, "No Audio");
    EXPECT_EQ (recorder.messages[0].text, "There is not enough audio for playing.\n" + file.getFullPathName());
}

TEST_F (SoundFile, FileThatIsNotAudioChangesNothingAndSaysNothing)
{
    for (auto& file : { scratch.write ("notes.wav", juce::MemoryBlock ("just some text\n", 15)),
                        scratch.folder.getChildFile ("missing.wav") })
    {
        fillWithOldSound (sound);
        const SoundSnapshot before (sound);

        EXPECT_FALSE (load (file));
        EXPECT_FALSE (samplesLoaded);
        before.expectSame (sound);
        EXPECT_TRUE (recorder.messages.empty());
    }
}

// Any extension that contains "peloxsound" goes to the container reader, which loads into the target.
TEST_F (SoundFile, ContainerExtensionsReachTheContainerReader)
{
    const auto bytes = ContainerBuilder::bin ({ ContainerBuilder::int16Record (1, { { 16384, -16384 } }) });

    for (auto name : { "kit.PELOXSOUND", "kit.peloxsound", "kit.mypeloxsounds" })
    {
        SCOPED_TRACE (name);
        harness->selectedSound = nullptr;
        const auto file = scratch.write (name, bytes);

        EXPECT_TRUE (load (file));
        EXPECT_TRUE (samplesLoaded);
        EXPECT_EQ (harness->selectedSound, &sound);
        ASSERT_EQ (loaded().getNumSamples(), 2);
        EXPECT_EQ (loaded().getSample (0, 0), 0.5f);
    }
}

// Files whose headers claim what no real recording needs or what their format cannot hold, files longer or wider
// than a sound may be, and conversions that cannot be written: each is refused with one message that says why
// and names the file, leaves the sound as it was and leaves no temporary file. Each file is tried at 44100 Hz and
// 48000 Hz, so it is refused both when it would be read directly and when it would be converted.
TEST_F (SoundFile, UnusableAudioFilesAreRefusedWithTheirReason)
{
    const juce::String corrupt { "The audio file loaded is corrupted." };
    const juce::String corruptTitle { "Corrupt file Audio" };
    const juce::String unsupportedTitle { "Audio File Not Supported" };
    const auto tooLong = [] (int seconds, int longest)
    {
        return "The audio file is too long: " + juce::String (seconds) + " seconds; the longest sound is " +
               juce::String (longest) + " seconds.";
    };
    const auto channels = [] (int numChannels)
    { return "The audio file has " + juce::String (numChannels) + " channels; a sound has at most 8."; };
    const auto rate = [] (int hz) {
        return "The audio file's sample rate is " + juce::String (hz) +
               " Hz; the highest a sound may have is 768000 Hz.";
    };

    struct Case
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        juce::String title, reason;
        juce::String reasonAt48k = {}; // when the limit depends on the processor's rate
    };

    constexpr juce::uint32 undefinedSpeakerBit = 1u << 18;
    constexpr juce::uint32 allSpeakersBit = 1u << 31;

    // 8-bit mono at 8 kHz: 1090 seconds of a real recording's shape in under 9 MB.
    constexpr int longWavSeconds = 1090, longWavRate = 8000;
    constexpr auto longWavBytes = (size_t) longWavSeconds * longWavRate;

    const Case cases[] = {
        { "billions of frames", ".wav", wavBytes (2, 44100, 16, 0xfffffff0u, 64), corruptTitle, corrupt },
        { "more frames than the file holds", ".wav", wavBytes (1, 44100, 16, 2000000, 64), corruptTitle, corrupt },
        { "twelve channels", ".wav", wavBytes (12, 44100, 16, 12 * 2 * 10, 12 * 2 * 10), unsupportedTitle,
          channels (12) },
        { "a valid WAV of 1090 seconds", ".wav", wavBytes (1, longWavRate, 8, longWavBytes, longWavBytes),
          unsupportedTitle, tooLong (1090, 600) },
        { "longer than ten minutes at 1 Hz", ".wav", wavBytes (1, 1, 16, 2 * 700, 2 * 700), unsupportedTitle,
          tooLong (700, 600) },
        // Eight channels of 599 s hold more samples than a sound may once converted: 326 s at 44100 Hz, 300 s at
        // 48000 Hz.
        { "1 Hz converted to more samples than a sound holds", ".wav", wavBytes (8, 1, 16, 8 * 2 * 599, 8 * 2 * 599),
          unsupportedTitle, tooLong (599, 326), tooLong (599, 300) },
        { "WAV of 0-bit samples", ".wav", wavBytes (1, 44100, 0, 64, 64), corruptTitle, corrupt },
        { "WAV of 7-bit samples", ".wav", wavBytes (2, 44100, 7, 64, 64), corruptTitle, corrupt },
        { "WAV of 64-bit samples", ".wav", wavBytes (1, 44100, 64, 64, 64), corruptTitle, corrupt },
        { "WAV of no channels", ".wav", wavBytes (0, 44100, 16, 64, 64), corruptTitle, corrupt },
        { "WAV at 0 Hz", ".wav", wavBytes (1, 0, 16, 64, 64), corruptTitle, corrupt },
        { "WAV at 4 MHz", ".wav", wavBytes (1, 4000000, 16, 64, 64), unsupportedTitle, rate (4000000) },
        { "extensible WAV with a reserved speaker bit", ".wav", extensibleWavBytes (2, 0x3 | undefinedSpeakerBit, 16),
          corruptTitle, corrupt },
        { "extensible WAV with the all-speakers bit", ".wav", extensibleWavBytes (2, allSpeakersBit, 16), corruptTitle,
          corrupt },
        { "AIFF of 0-bit samples without sound data", ".aif", aiffBytes (1, 100, 0, 44100, -1), corruptTitle, corrupt },
        { "AIFF of 64-bit samples", ".aif", aiffBytes (1, 10, 64, 44100, 80), corruptTitle, corrupt },
        { "AIFF of 12-bit samples", ".aif", aiffBytes (1, 10, 12, 44100, 20), corruptTitle, corrupt },
        { "AIFF of 200 channels", ".aif", aiffBytes (200, 1, 16, 44100, 400), unsupportedTitle, channels (200) },
        { "AIFF at 4 MHz", ".aif", aiffBytes (1, 10, 16, 4000000, 20), unsupportedTitle, rate (4000000) },
        { "AIFF claiming frames it has no data for", ".aif", aiffBytes (2, 1000000, 16, 44100, -1), corruptTitle,
          corrupt },
        { "FLAC at 1 MHz", ".flac", withFlacStreamInfo (flacBytes (500, 44100, 16), 1000000, 500), unsupportedTitle,
          rate (1000000) },
        { "Ogg Vorbis of nine channels", ".ogg", oggVorbisClaiming (9, 44100), unsupportedTitle, channels (9) },
        { "Ogg Vorbis at 4 MHz", ".ogg", oggVorbisClaiming (1, 4000000), unsupportedTitle, rate (4000000) },
    };

    for (auto& c : cases)
    {
        for (const float processorRate : { 44100.0f, 48000.0f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (processorRate));
            const auto file = scratch.write (juce::String ("hostile") + c.extension, c.bytes);
            fillWithOldSound (sound);
            const SoundSnapshot before (sound);
            recorder.messages.clear();

            EXPECT_FALSE (load (file, processorRate));
            EXPECT_FALSE (samplesLoaded);
            before.expectSame (sound);
            EXPECT_EQ (countTemporaryFiles ("hostile"), 0);
            EXPECT_TRUE (file.existsAsFile());
            ASSERT_EQ (recorder.messages.size(), 1u);
            const auto reason = processorRate == 48000.0f && c.reasonAt48k.isNotEmpty() ? c.reasonAt48k : c.reason;
            EXPECT_EQ (recorder.messages[0].icon, Notifier::Icon::warning);
            EXPECT_EQ (recorder.messages[0].title, c.title);
            EXPECT_EQ (recorder.messages[0].text, reason + "\n" + file.getFullPathName());
        }
    }
}

// A FLAC stream's header may claim any number of frames up to 2^36, and an Ogg Vorbis stream's last page any
// granule position; the buffers hold what the frames decode to, read directly or converted, however much more
// the file claims (a 743-byte FLAC file claiming 12.9 billion frames at 405504 Hz once took 270 MB). The 32-bit
// truncation of the framework's readers makes such claims look like minutes of sound.
TEST_F (SoundFile, CompressedFileClaimingMoreFramesThanItHoldsLoadsWhatItHolds)
{
    constexpr int realFrames = 500;
    constexpr int vorbisBlock = 2048; // a Vorbis stream whose end is not trimmed may give up to a block more
    const auto flac = juceFlacBytes (realFrames);
    ASSERT_GT (flac.getSize(), 0u);

    struct Case
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        double fileRate;
        int extraFrames = 0; // beyond realFrames that the decoder may give
    };

    const Case cases[] = {
        { "FLAC claiming ten seconds", ".flac", withFlacStreamInfo (flac, 44100, 441000), 44100.0 },
        { "FLAC claiming 12.9 billion frames at 405504 Hz", ".flac",
          withFlacStreamInfo (flac, 405504, 3ull * (1ull << 32) + 60000000ull), 405504.0 },
        { "FLAC claiming 2^36 frames", ".flac", withFlacStreamInfo (flac, 44100, (1ull << 36) - 1), 44100.0 },
        { "FLAC without a count (the reader counts)", ".flac", withFlacStreamInfo (flac, 44100, 0), 44100.0 },
        { "Ogg Vorbis ending at ten seconds", ".ogg", oggVorbisEndingAt (realFrames, 441000), 44100.0, vorbisBlock },
        { "Ogg Vorbis ending at 2^31 frames", ".ogg", oggVorbisEndingAt (realFrames, 1ll << 31), 44100.0, vorbisBlock },
    };

    for (auto& c : cases)
    {
        for (const float processorRate : { 44100.0f, 48000.0f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (processorRate));
            const auto file = scratch.write (juce::String ("claims") + c.extension, c.bytes);
            recorder.messages.clear();

            ASSERT_TRUE (load (file, processorRate));
            EXPECT_TRUE (samplesLoaded);
            EXPECT_TRUE (recorder.messages.empty());
            ASSERT_EQ (loaded().getNumChannels(), 1);

            const auto converted = [&] (int frames)
            {
                return c.fileRate == (double) processorRate
                           ? frames
                           : (int) std::ceil (frames * (double) processorRate / c.fileRate);
            };

            EXPECT_GE (loaded().getNumSamples(), converted (c.extraFrames > 0 ? realFrames / 2 : realFrames));
            EXPECT_LE (loaded().getNumSamples(), converted (realFrames + c.extraFrames));
        }
    }
}

// The same kind of file named by a saved state: the state loads, the sound stays empty, the program goes on; the
// failures wait for an editor to show them (SessionSoundReportTests).
TEST_F (SoundFile, StateNamingAHostileFileLoadsWithoutIt)
{
    const auto aiff = scratch.write ("no-sample-size.aif", aiffBytes (1, 100, 0, 44100, -1));
    const auto wav = scratch.write ("bad-mask.wav", extensibleWavBytes (2, 1u << 31, 16));

    StateModel model;

    for (auto& file : { aiff, wav })
    {
        SoundModel named;
        named.path = file.getFullPathName();
        model.tracks[2].sounds.push_back (named);
    }

    const auto state = buildStateStream (model, 20);
    harness->setStateInformation (state.getData(), (int) state.getSize());
    harness->rateConverter.finishAll(); // its files load off the message thread
    harness.processBlock (8);

    ASSERT_EQ (harness->sequencer.tracks[2].getNumSounds(), 2);

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (harness->sequencer.tracks[2].sounds[(size_t) i]->activeSamples().getNumSamples(), 0);

    EXPECT_TRUE (recorder.messages.empty());
    EXPECT_TRUE (harness->soundLoadReport.hasPendingReport());
}

// End to end: a file loaded into a track's sound, swapped in and auditioned comes out of the processor as
// it is in the file.
TEST_F (SoundFile, LoadedSoundPlaysThroughTheAudioBlock)
{
    const auto tone = onInt16Grid (makeTone (1, 300, 0.02));
    const auto file = writeAudio ("hit.wav", tone, 44100.0);
    auto& track0Sound = harness.addSound (0, std::make_unique<TrackSound>());

    bool loadedSamples = false;
    ASSERT_TRUE (harness->loadSoundFile (file, &track0Sound, 0, &loadedSamples));
    ASSERT_TRUE (loadedSamples);
    track0Sound.requestSwap();
    harness->auditionSoundIndex = 0;
    harness->auditionTrack.store (0);

    const auto output = harness.processBlock (512);

    EXPECT_EQ (track0Sound.activeSamples().getNumSamples(), 300);
    EXPECT_GT (output.getRMSLevel (0, 0, 300), 0.2f);

    // The voice interpolates towards the next frame, so the last frame of the sound is where it ends.
    for (int frame = 0; frame < 299; ++frame)
    {
        ASSERT_NEAR (output.getSample (0, frame), tone.getSample (0, frame), 1.0e-6f) << "frame " << frame;
        ASSERT_NEAR (output.getSample (1, frame), tone.getSample (0, frame), 1.0e-6f) << "frame " << frame;
    }

    for (int frame = 300; frame < 512; ++frame)
        ASSERT_EQ (output.getSample (0, frame), 0.0f) << "frame " << frame;
}

#include "MessageRecorder.h"
#include "ProcessorHarness.h"
#include "SoundContainerBuilder.h"
#include "SoundTestHelpers.h"

#include <FLAC/stream_encoder.h>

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

    /** A canonical PCM WAV file whose header says what the test wants, followed by dataBytes of silence. */
    juce::MemoryBlock wavBytes (int numChannels, int rate, int bits, juce::uint32 dataSizeField, size_t dataBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort ((short) numChannels);
        out.writeInt (rate);
        out.writeInt (rate * numChannels * bits / 8);
        out.writeShort ((short) (numChannels * bits / 8));
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) dataSizeField);
        out.writeRepeatedByte (0, dataBytes);
        return out.getMemoryBlock();
    }

    /** A FLAC file of 20-bit samples, a depth the framework reads but its WAV writer cannot write. */
    juce::MemoryBlock flac20Bit (int numFrames, unsigned rate)
    {
        juce::MemoryBlock bytes;
        auto* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels (encoder, 1);
        FLAC__stream_encoder_set_bits_per_sample (encoder, 20);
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
            samples[(size_t) frame] = (frame * 977) % 400000 - 200000;

        FLAC__stream_encoder_process_interleaved (encoder, samples.data(), (unsigned) numFrames);
        FLAC__stream_encoder_finish (encoder);
        FLAC__stream_encoder_delete (encoder);
        return bytes;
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

// One interpolator serves every channel in turn: the right channel starts from the state the left one left,
// and after that the channels are independent.
TEST_F (SoundFile, StereoConversionCarriesTheInterpolatorAcrossChannels)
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
    const int numOutput = loaded().getNumSamples();

    // The right channel as an interpolator that has just made the left channel makes it, and as a fresh one
    // would: the loaded channel is the first, to the last frame.
    std::vector<float> carried ((size_t) numOutput), fresh ((size_t) numOutput);
    juce::LagrangeInterpolator interpolator, freshInterpolator;
    constexpr double ratio = 48000.0 / 44100.0;
    interpolator.process (ratio, samples.getReadPointer (0), carried.data(), numOutput, numFrames, 0);
    interpolator.process (ratio, samples.getReadPointer (1), carried.data(), numOutput, numFrames, 0);
    freshInterpolator.process (ratio, samples.getReadPointer (1), fresh.data(), numOutput, numFrames, 0);

    EXPECT_GT (std::abs (loaded().getSample (1, 0) - fresh[0]), 0.01f);

    for (int frame = 0; frame < numOutput; ++frame)
        ASSERT_EQ (loaded().getSample (1, frame), carried[(size_t) frame]) << "frame " << frame;

    // A silent right channel stays silent once the left channel's tail has passed.
    samples.clear (1, 0, numFrames);
    file = writeAudio ("ramp.wav", samples, 48000.0, 32);
    ASSERT_TRUE (load (file, 44100.0f));

    for (int frame = 8; frame < loaded().getNumSamples(); ++frame)
        ASSERT_EQ (loaded().getSample (1, frame), 0.0f) << "frame " << frame;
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
    EXPECT_EQ (recorder.messages[0].text, "There is not enough audio for playing.");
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

// Files whose headers claim what no real recording needs, and conversions that cannot be written: each is
// refused with the corrupt-file message, leaves the sound as it was and leaves no temporary file.
TEST_F (SoundFile, HostileAudioFilesAreRefused)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        float processorRate;
    };

    const Case cases[] = {
        { "billions of frames, same rate", wavBytes (2, 44100, 16, 0xfffffff0u, 64), 44100.0f },
        { "billions of frames, other rate", wavBytes (2, 48000, 16, 0xfffffff0u, 64), 44100.0f },
        { "more frames than the file holds", wavBytes (1, 44100, 16, 2000000, 64), 44100.0f },
        { "twelve channels", wavBytes (12, 44100, 16, 12 * 2 * 10, 12 * 2 * 10), 44100.0f },
        { "longer than ten minutes at 1 Hz", wavBytes (1, 1, 16, 2 * 700, 2 * 700), 44100.0f },
        { "1 Hz converted to more samples than a sound holds", wavBytes (8, 1, 16, 8 * 2 * 599, 8 * 2 * 599),
          44100.0f },
        { "20-bit samples the WAV writer cannot hold", flac20Bit (500, 48000), 44100.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto extension = c.bytes.getSize() > 4 && c.bytes[0] == 'f' ? ".flac" : ".wav";
        const auto file = scratch.write (juce::String ("hostile") + extension, c.bytes);
        fillWithOldSound (sound);
        const SoundSnapshot before (sound);
        recorder.messages.clear();

        EXPECT_FALSE (load (file, c.processorRate));
        EXPECT_FALSE (samplesLoaded);
        before.expectSame (sound);
        EXPECT_EQ (countTemporaryFiles ("hostile"), 0);
        EXPECT_TRUE (file.existsAsFile());
        ASSERT_EQ (recorder.messages.size(), 1u);
        EXPECT_EQ (recorder.messages[0].icon, Notifier::Icon::warning);
        EXPECT_EQ (recorder.messages[0].title, "Corrupt file Audio");
        EXPECT_EQ (recorder.messages[0].text, "The audio file loaded is corrupted.");
    }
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
    track0Sound.swapRequest.store (true);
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

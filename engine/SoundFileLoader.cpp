// Sound file loading: audio files through the format manager, converted to the processor's rate through a
// temporary WAV file, and the sound containers by their extension. [message thread]

#include "engine/Notifier.h"
#include "engine/PluginProcessor.h"
#include "engine/SoundLimits.h"

namespace
{
    constexpr int temporaryFileBufferBytes = 32768;
    constexpr int defaultWriterBits = 24; // when a reader reports no bit depth
    constexpr int bitsPerByte = 8;

    const juce::String corruptTitle { "Corrupt file Audio" };
    const juce::String corruptText { "The audio file loaded is corrupted." };
    const juce::String noAudioTitle { "No Audio" };
    const juce::String noAudioText { "There is not enough audio for playing." };

    void showCorruptFileMessage()
    {
        Notifier::showMessageBox (Notifier::Icon::warning, corruptTitle, corruptText);
    }

    /** True when what a reader says about a file is something the loader may size buffers from. A WAV file's
        frame count comes from its data chunk's header, so it must also fit in the bytes the file has. */
    bool describesLoadableAudio (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto numChannels = (juce::int64) reader.numChannels;

        if (numChannels > SoundLimits::maxAudioFileChannels ||
            ! SoundLimits::allows (numChannels, reader.lengthInSamples, reader.sampleRate))
            return false;

        if (reader.getFormatName() == juce::WavAudioFormat().getFormatName() && reader.bitsPerSample > 0)
        {
            const auto bytesPerFrame = numChannels * (juce::int64) reader.bitsPerSample / bitsPerByte;
            return reader.lengthInSamples <= file.getSize() / juce::jmax<juce::int64> (1, bytesPerFrame);
        }

        return true;
    }

    /** The reader's metadata for the temporary file, with the cue point count no larger than the cue points
        the reader really found (the WAV writer sizes its cue chunk from that count). */
    juce::StringPairArray boundedMetadata (const juce::StringPairArray& metadata)
    {
        auto bounded = metadata;
        constexpr auto cueCountKey = "NumCuePoints";

        if (bounded.containsKey (cueCountKey))
        {
            int numFound = 0;

            while (bounded.containsKey ("Cue" + juce::String (numFound) + "Identifier"))
                ++numFound;

            bounded.set (cueCountKey, juce::String (juce::jmin (numFound, bounded[cueCountKey].getIntValue())));
        }

        return bounded;
    }

    /** Sizes the buffer to the reader's channels and length (content not kept, new memory cleared) and reads
        the whole file into it. */
    bool readWholeFile (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
    {
        const auto numFrames = (int) reader.lengthInSamples;
        buffer.setSize ((int) reader.numChannels, numFrames, false, true, false);
        return reader.read (&buffer, 0, numFrames, 0, true, true);
    }
} // namespace

bool PeloxKvt1AudioProcessor::loadSoundFile (const juce::File& file, TrackSound* target, int containerIndex,
                                             bool* samplesLoaded)
{
    if (samplesLoaded != nullptr)
        *samplesLoaded = false;

    if (target == nullptr)
        return false;

    target->embedded = false;

    if (file.getFileExtension().containsIgnoreCase ("peloxsound"))
    {
        selectedSound = target;
        return loadSoundContainer (file, containerIndex, samplesLoaded);
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return false;

    const auto processorRate = sampleRate.load();
    juce::File source = file;

    if (reader->sampleRate != (double) processorRate)
    {
        source = convertToSampleRate (file, (double) processorRate);
        reader.reset (formatManager.createReaderFor (source));
    }

    // A temporary file of the conversion goes on every path; the source is never deleted.
    const juce::ScopeGuard removeTemporaryFile { [&]
                                                 {
                                                     reader.reset();

                                                     if (source != file)
                                                         source.deleteFile();
                                                 } };

    if (reader == nullptr)
        return false;

    if (! describesLoadableAudio (*reader, source))
    {
        showCorruptFileMessage();
        return false;
    }

    auto& samples = target->loadingSamples();

    if (! readWholeFile (*reader, samples))
    {
        showCorruptFileMessage();
        return false;
    }

    target->sampleRate = processorRate;
    target->path = file.getFullPathName();

    if (samplesLoaded != nullptr)
        *samplesLoaded = samples.getNumSamples() > 0;

    return true;
}

juce::File PeloxKvt1AudioProcessor::convertToSampleRate (const juce::File& source, double targetRate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (source));

    if (reader == nullptr)
    {
        showCorruptFileMessage();
        return source;
    }

    if (reader->lengthInSamples < 1)
    {
        reader.reset();
        Notifier::showMessageBox (Notifier::Icon::warning, noAudioTitle, noAudioText);
        return source;
    }

    if (reader->sampleRate == targetRate)
        return source;

    const auto numChannels = (int) reader->numChannels;
    const auto newLength = std::ceil ((double) reader->lengthInSamples * targetRate / reader->sampleRate);

    // A file that claims an absurd length, rate or channel count is refused before anything is allocated.
    if (! describesLoadableAudio (*reader, source) || ! std::isfinite (newLength) ||
        newLength > (double) SoundLimits::maxFrames ||
        ! SoundLimits::allows (numChannels, (juce::int64) newLength, targetRate))
    {
        showCorruptFileMessage();
        return {};
    }

    const auto numInputFrames = (int) reader->lengthInSamples;
    const auto numOutputFrames = (int) newLength;
    juce::AudioBuffer<float> output (numChannels, numOutputFrames);
    juce::AudioBuffer<float> input (numChannels, numInputFrames);
    output.clear();
    input.clear();
    reader->read (&input, 0, numInputFrames, 0, true, true);

    // One interpolator for every channel, not reset between them: each channel starts from the state the
    // previous one left. It reads no sample past a channel's end.
    juce::LagrangeInterpolator interpolator;
    const double speedRatio = reader->sampleRate / targetRate;

    for (int channel = 0; channel < numChannels; ++channel)
        interpolator.process (speedRatio, input.getReadPointer (channel), output.getWritePointer (channel),
                              numOutputFrames, numInputFrames, 0);

    auto temporaryFile = juce::File::createTempFile ("temp_" + source.getFileNameWithoutExtension() + ".wav");
    auto* format = formatManager.findFormatForFileExtension (temporaryFile.getFileExtension());
    auto stream = std::make_unique<juce::FileOutputStream> (temporaryFile, temporaryFileBufferBytes);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (format != nullptr && stream->openedOk())
    {
        const int bits = reader->bitsPerSample > 0 ? (int) reader->bitsPerSample : defaultWriterBits;
        writer.reset (format->createWriterFor (stream.get(), targetRate, (unsigned int) numChannels, bits,
                                               boundedMetadata (reader->metadataValues),
                                               format->getQualityOptions().size() - 1));

        if (writer != nullptr)
            stream.release(); // the writer owns the stream now
    }

    const bool written =
        writer != nullptr && writer->writeFromAudioSampleBuffer (output, 0, numOutputFrames) && writer->flush();
    writer.reset();
    stream.reset();

    if (! written)
    {
        temporaryFile.deleteFile();
        showCorruptFileMessage();
        return {};
    }

    return temporaryFile;
}

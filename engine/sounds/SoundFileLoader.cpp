// Sound file loading: audio files through the format manager, converted to the processor's rate through a
// temporary WAV file, and the sound containers by their extension. Every failure goes to the processor's sound
// load report, which names the file. [message thread]

#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/AudioFileCheck.h"

namespace
{
    constexpr int temporaryFileBufferBytes = 32768;
    constexpr int defaultWriterBits = 24; // when a reader reports no bit depth

    const juce::String noAudioTitle { "No Audio" };
    const juce::String noAudioText { "There is not enough audio for playing." };

    void refuse (SoundLoadReport& report, const juce::File& file, const AudioFileCheck::Refusal& refusal)
    {
        report.add ({ file.getFullPathName(), refusal.title(), refusal.reason() });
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

    // A state that names a file again gets the same answer without a second attempt.
    if (soundLoadReport.hasFailedWhileCollecting (file.getFullPathName()))
        return false;

    if (file.getFileExtension().containsIgnoreCase ("peloxsound"))
    {
        selectedSound = target;
        return loadSoundContainer (file, containerIndex, samplesLoaded);
    }

    // A file that a format recognises but that cannot be used is refused before it is converted or read.
    auto opened = AudioFileCheck::open (formatManager, file);

    if (opened.refusal)
        refuse (soundLoadReport, file, opened.refusal);

    auto reader = std::move (opened.reader);

    if (reader == nullptr)
        return false;

    const auto processorRate = sampleRate.load();
    juce::File source = file;

    if (reader->sampleRate != (double) processorRate)
    {
        source = convertToSampleRate (*reader, file, (double) processorRate);
        reader = AudioFileCheck::open (formatManager, source).reader;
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

    auto& samples = target->loadingSamples();

    if (! readWholeFile (*reader, samples))
    {
        refuse (soundLoadReport, file, AudioFileCheck::Refusal::corrupt());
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
    auto opened = AudioFileCheck::open (formatManager, source);

    if (opened.refusal)
    {
        refuse (soundLoadReport, source, opened.refusal);
        return {}; // a file that cannot be used is not read at all
    }

    if (opened.reader == nullptr)
        return source;

    return convertToSampleRate (*opened.reader, source, targetRate);
}

juce::File PeloxKvt1AudioProcessor::convertToSampleRate (juce::AudioFormatReader& reader, const juce::File& source,
                                                         double targetRate)
{
    if (reader.lengthInSamples < 1)
    {
        soundLoadReport.add ({ source.getFullPathName(), noAudioTitle, noAudioText });
        return source;
    }

    if (reader.sampleRate == targetRate)
        return source;

    const auto numChannels = (int) reader.numChannels;
    const auto newLength = std::ceil ((double) reader.lengthInSamples * targetRate / reader.sampleRate);

    // A conversion to more frames than a sound holds is refused before anything is allocated.
    if (! std::isfinite (newLength))
    {
        refuse (soundLoadReport, source, AudioFileCheck::Refusal::corrupt());
        return {};
    }

    if (const auto refusal =
            AudioFileCheck::checkShape (numChannels, (juce::int64) juce::jmin (newLength, 1.0e18), targetRate))
    {
        refuse (soundLoadReport, source, refusal);
        return {};
    }

    // The reader's length is no more than its file's data can fill (AudioFileCheck::open), so neither buffer is
    // sized from a header's claim.
    const auto numInputFrames = (int) reader.lengthInSamples;
    const auto numOutputFrames = (int) newLength;
    juce::AudioBuffer<float> output (numChannels, numOutputFrames);
    juce::AudioBuffer<float> input (numChannels, numInputFrames);
    output.clear();
    input.clear();
    reader.read (&input, 0, numInputFrames, 0, true, true);

    // One interpolator for every channel, not reset between them: each channel starts from the state the
    // previous one left. It reads no sample past a channel's end.
    juce::LagrangeInterpolator interpolator;
    const double speedRatio = reader.sampleRate / targetRate;

    for (int channel = 0; channel < numChannels; ++channel)
        interpolator.process (speedRatio, input.getReadPointer (channel), output.getWritePointer (channel),
                              numOutputFrames, numInputFrames, 0);

    auto temporaryFile = juce::File::createTempFile ("temp_" + source.getFileNameWithoutExtension() + ".wav");
    auto* format = formatManager.findFormatForFileExtension (temporaryFile.getFileExtension());
    auto stream = std::make_unique<juce::FileOutputStream> (temporaryFile, temporaryFileBufferBytes);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (format != nullptr && stream->openedOk())
    {
        const int bits = reader.bitsPerSample > 0 ? (int) reader.bitsPerSample : defaultWriterBits;
        writer.reset (format->createWriterFor (stream.get(), targetRate, (unsigned int) numChannels, bits,
                                               boundedMetadata (reader.metadataValues),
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
        refuse (soundLoadReport, source, AudioFileCheck::Refusal::corrupt());
        return {};
    }

    return temporaryFile;
}

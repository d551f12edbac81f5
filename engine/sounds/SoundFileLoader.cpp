// Sound file loading: audio files through the format manager, converted to the sound's rate through a temporary
// WAV file, and the sound containers by their extension, their records converted in memory. Every failure goes to
// the report given, which names the file.

#include "engine/sounds/SoundFileLoader.h"

#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/AudioFileCheck.h"
#include "engine/sounds/SoundContainer.h"
#include "engine/sounds/SoundLimits.h"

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


namespace SoundFileLoader
{
    Result load (juce::AudioFormatManager& formats, SoundLoadReport& report, const juce::File& file, TrackSound& target,
                 int containerIndex, double rate)
    {
        Result result;

        if (file.getFileExtension().containsIgnoreCase ("peloxsound"))
        {
            const auto previousPath = target.path;
            const auto previousRate = target.sampleRate;

            // A frames record carries no rate of its own.
            target.sampleRate = TrackSound::defaultSampleRate;
            const auto read = SoundContainerReader (file, target, report).read (containerIndex);
            result.readAsAudio = read.recognised;
            result.samplesLoaded = read.samplesLoaded;

            if (result.samplesLoaded && ! convertLoadingData (report, target, rate, false))
                result = {};

            if (! result.samplesLoaded)
            {
                target.path = previousPath;
                target.sampleRate = previousRate;
                return result;
            }

            target.sourceFile = FileStamp::of (file);
            return result;
        }

        // A file that a format recognises but that cannot be used is refused before it is converted or read.
        auto opened = AudioFileCheck::open (formats, file);

        if (opened.refusal)
            refuse (report, file, opened.refusal);

        auto reader = std::move (opened.reader);

        if (reader == nullptr)
            return result;

        juce::File source = file;

        if (reader->sampleRate != rate)
        {
            source = convertToSampleRate (formats, report, *reader, file, rate);
            reader = AudioFileCheck::open (formats, source).reader;
        }

        // A temporary file of the conversion goes on every path; the source is never deleted.
        const juce::ScopeGuard removeTemporaryFile { [&]
                                                     {
                                                         reader.reset();

                                                         if (source != file)
                                                             source.deleteFile();
                                                     } };

        if (reader == nullptr)
            return result;

        auto& samples = target.loadingSamples();

        if (! readWholeFile (*reader, samples))
        {
            refuse (report, file, AudioFileCheck::Refusal::corrupt());
            return result;
        }

        target.sampleRate = (float) rate;
        target.path = file.getFullPathName();
        target.sourceFile = FileStamp::of (file);
        target.original.reset();
        result.readAsAudio = true;
        result.samplesLoaded = samples.getNumSamples() > 0;
        return result;
    }

    juce::File convertToSampleRate (juce::AudioFormatManager& formats, SoundLoadReport& report,
                                    juce::AudioFormatReader& reader, const juce::File& source, double targetRate)
    {
        if (reader.lengthInSamples < 1)
        {
            report.add ({ source.getFullPathName(), noAudioTitle, noAudioText });
            return source;
        }

        if (reader.sampleRate == targetRate)
            return source;

        const auto numChannels = (int) reader.numChannels;
        const auto newLength = SoundResampler::convertedLength (reader.lengthInSamples, reader.sampleRate, targetRate);

        // A conversion to more frames than a sound holds is refused before anything is allocated.
        if (! std::isfinite (newLength))
        {
            refuse (report, source, AudioFileCheck::Refusal::corrupt());
            return {};
        }

        if (const auto refusal =
                AudioFileCheck::checkShape (numChannels, (juce::int64) juce::jmin (newLength, 1.0e18), targetRate))
        {
            refuse (report, source, refusal);
            return {};
        }

        // The reader's length is no more than its file's data can fill (AudioFileCheck::open), so neither buffer
        // is sized from a header's claim.
        const auto numInputFrames = (int) reader.lengthInSamples;
        const auto numOutputFrames = (int) newLength;
        juce::AudioBuffer<float> output (numChannels, numOutputFrames);
        juce::AudioBuffer<float> input (numChannels, numInputFrames);
        output.clear();
        input.clear();
        reader.read (&input, 0, numInputFrames, 0, true, true);

        SoundResampler::convert (input, numInputFrames, reader.sampleRate, targetRate, output, numOutputFrames);

        // Named as File::createTempFile names it, from a random source that two threads converting at once do not
        // share (the system's is not safe across threads, and equal names would mix their files).
        const auto temporaryFile =
            juce::TemporaryFile ("temp_" + source.getFileNameWithoutExtension() + ".wav").getFile();
        auto* format = formats.findFormatForFileExtension (temporaryFile.getFileExtension());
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
            refuse (report, source, AudioFileCheck::Refusal::corrupt());
            return {};
        }

        return temporaryFile;
    }

    bool convertLoadingData (SoundLoadReport& report, TrackSound& target, double rate, bool keepOriginal,
                             juce::int64* budget)
    {
        auto& samples = target.loadingSamples();
        const double storedRate = target.sampleRate;

        if (storedRate == rate || samples.getNumChannels() == 0 || samples.getNumSamples() == 0)
        {
            target.sampleRate = (float) rate;
            target.original.reset();
            return true;
        }

        const auto refuse = [&] (const juce::String& title, const juce::String& reason)
        {
            report.add ({ target.path, title, reason });
            samples.setSize (0, 0);
            return false;
        };

        const AudioFileCheck::Refusal rateRefusal { AudioFileCheck::Refusal::Kind::unsupportedRate, storedRate,
                                                    SoundLimits::maxSampleRate };

        if (! (storedRate >= SoundLimits::minStoredRate && storedRate <= SoundLimits::maxSampleRate))
            return refuse (rateRefusal.title(),
                           "The sound's sample rate is " + juce::String (storedRate, 3) + " Hz; a sound's rate lies "
                               "between " + juce::String ((int) SoundLimits::minStoredRate) + " and " +
                               juce::String ((int) SoundLimits::maxSampleRate) + " Hz.");

        const auto newLength = SoundResampler::convertedLength (samples.getNumSamples(), storedRate, rate);

        if (const auto refusal = AudioFileCheck::checkShape (samples.getNumChannels(),
                                                             (juce::int64) juce::jmin (newLength, 1.0e18), rate))
            return refuse (refusal.title(), refusal.reason());

        if (budget != nullptr)
        {
            const auto numSamples = (juce::int64) samples.getNumChannels() * (juce::int64) newLength;

            if (numSamples > *budget)
                return refuse (rateRefusal.title(),
                               "Converted to the device's rate, the sounds loaded together would hold more than " +
                                   juce::String (SoundLimits::maxConvertedSamples / 1000000) +
                                   " million samples; this sound was left out.");

            *budget -= numSamples;
        }

        auto converted = SoundResampler::atRate (samples, storedRate, rate);

        if (keepOriginal)
        {
            auto data = std::make_shared<SoundData>();
            data->samples = std::move (samples);
            data->sampleRate = storedRate;
            target.original = std::move (data);
        }
        else
        {
            target.original.reset();
        }

        samples = std::move (converted);
        target.sampleRate = (float) rate;
        return true;
    }
} // namespace SoundFileLoader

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
        selectedSound = target;

    const auto result =
        SoundFileLoader::load (formatManager, soundLoadReport, file, *target, containerIndex, (double) sampleRate.load());

    if (result.samplesLoaded)
        target->awaitingLoad = false;

    if (samplesLoaded != nullptr)
        *samplesLoaded = result.samplesLoaded;

    return result.readAsAudio;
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
    return SoundFileLoader::convertToSampleRate (formatManager, soundLoadReport, reader, source, targetRate);
}

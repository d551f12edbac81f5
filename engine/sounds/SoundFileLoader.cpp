// Sound file loading: audio files through the format manager and the sound containers by their extension, each
// decoded at its own rate and converted in memory to the sound's rate. Every failure goes to the report given,
// which names the file.

#include "engine/sounds/SoundFileLoader.h"

#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/AudioFileCheck.h"
#include "engine/sounds/SoundContainer.h"
#include "engine/sounds/SoundLimits.h"

namespace
{
    constexpr int temporaryFileBufferBytes = 32768;
    constexpr int floatBits = 32; // the WAV writer writes 32-bit samples as floats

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

    /** Sizes the buffer to the reader's channels and length (content not kept) and reads the whole file into it,
        as floats: integer samples of any depth become floats exactly. */
    bool readWholeFile (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
    {
        const auto numFrames = (int) reader.lengthInSamples;
        buffer.setSize ((int) reader.numChannels, numFrames, false, true, false);
        return reader.read (&buffer, 0, numFrames, 0, true, true);
    }

    /** The rate refusal of data stored at a rate no sound may have. */
    SoundLoadFailure storedRateRefusal (const juce::String& path, double storedRate)
    {
        const AudioFileCheck::Refusal refusal { AudioFileCheck::Refusal::Kind::unsupportedRate, storedRate,
                                                SoundLimits::maxSampleRate };
        return { path, refusal.title(),
                 "The sound's sample rate is " + juce::String (storedRate, 3) + " Hz; a sound's rate lies between " +
                     juce::String ((int) SoundLimits::minStoredRate) + " and " +
                     juce::String ((int) SoundLimits::maxSampleRate) + " Hz." };
    }
} // namespace

namespace SoundFileLoader
{
    Source read (juce::AudioFormatManager& formats, SoundLoadReport& report, const juce::File& file, int containerIndex)
    {
        Source source;

        if (file.getFileExtension().containsIgnoreCase ("peloxsound"))
        {
            source.isContainer = true;

            // A frames record carries no rate of its own.
            TrackSound scratch;
            scratch.sampleRate = TrackSound::defaultSampleRate;
            const auto read = SoundContainerReader (file, scratch, report).read (containerIndex);
            source.readAsAudio = read.recognised;

            if (read.samplesLoaded)
            {
                auto data = std::make_shared<SoundData>();
                data->samples = std::move (scratch.loadingSamples());
                data->sampleRate = scratch.sampleRate;
                source.data = std::move (data);
                source.stamp = FileStamp::of (file);
            }

            return source;
        }

        // A file that a format recognises but that cannot be used is refused before it is read.
        auto opened = AudioFileCheck::open (formats, file);

        if (opened.refusal)
            refuse (report, file, opened.refusal);

        if (opened.reader == nullptr)
            return source;

        // The reader's length is no more than its file's data can fill (AudioFileCheck::open), so the buffer is
        // not sized from a header's claim.
        auto data = std::make_shared<SoundData>();
        data->sampleRate = opened.reader->sampleRate;

        if (! readWholeFile (*opened.reader, data->samples))
        {
            refuse (report, file, AudioFileCheck::Refusal::corrupt());
            return source;
        }

        source.readAsAudio = true;
        source.data = std::move (data);
        source.stamp = FileStamp::of (file);
        return source;
    }

    Result place (SoundLoadReport& report, const juce::File& file, const Source& source, TrackSound& target,
                  double rate, SoundResampler::Converter* converter)
    {
        Result result;

        if (source.data == nullptr)
            return result;

        const auto& given = *source.data;
        const bool holdsFrames = given.samples.getNumChannels() > 0 && given.samples.getNumSamples() > 0;

        if (! holdsFrames && ! source.isContainer && given.sampleRate != rate)
            report.add ({ file.getFullPathName(), noAudioTitle, noAudioText });

        // A refusal names the file, before anything is made.
        if (! convertFrom (report, target, source.data, rate, nullptr, converter, file.getFullPathName()))
            return result;

        target.path = file.getFullPathName();
        target.sourceFile = source.stamp;
        result.readAsAudio = source.readAsAudio;
        result.samplesLoaded = holdsFrames;
        return result;
    }

    Result load (juce::AudioFormatManager& formats, SoundLoadReport& report, const juce::File& file, TrackSound& target,
                 int containerIndex, double rate)
    {
        const auto source = read (formats, report, file, containerIndex);

        if (source.data == nullptr)
            return { source.readAsAudio, false };

        return place (report, file, source, target, rate);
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

        juce::AudioBuffer<float> input, output;

        if (! readWholeFile (reader, input) ||
            ! SoundResampler::convertInto (input, reader.sampleRate, targetRate, output))
        {
            refuse (report, source, AudioFileCheck::Refusal::corrupt());
            return {};
        }

        // Named as File::createTempFile names it, from a random source that two threads converting at once do not
        // share (the system's is not safe across threads, and equal names would mix their files). The samples
        // are written as floats: nothing is rounded or clipped.
        const auto temporaryFile =
            juce::TemporaryFile ("temp_" + source.getFileNameWithoutExtension() + ".wav").getFile();
        auto* format = formats.findFormatForFileExtension (temporaryFile.getFileExtension());
        auto stream = std::make_unique<juce::FileOutputStream> (temporaryFile, temporaryFileBufferBytes);
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (format != nullptr && stream->openedOk())
        {
            writer.reset (format->createWriterFor (stream.get(), targetRate, (unsigned int) numChannels, floatBits,
                                                   boundedMetadata (reader.metadataValues),
                                                   format->getQualityOptions().size() - 1));

            if (writer != nullptr)
                stream.release(); // the writer owns the stream now
        }

        const bool written = writer != nullptr &&
                             writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()) && writer->flush();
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

    bool convertFrom (SoundLoadReport& report, TrackSound& target, std::shared_ptr<const SoundData> given, double rate,
                      juce::int64* budget, SoundResampler::Converter* converter, const juce::String& name)
    {
        const auto& named = name.isNotEmpty() ? name : target.path;
        const auto& samples = given->samples;
        const double storedRate = given->sampleRate;
        auto& loading = target.loadingSamples();

        if (! (storedRate > 0.0 && storedRate <= SoundLimits::maxSampleRate))
        {
            report.add (storedRateRefusal (named, storedRate));
            return false;
        }

        if (storedRate == rate || samples.getNumChannels() == 0 || samples.getNumSamples() == 0)
        {
            SoundResampler::convertInto (samples, storedRate, storedRate, loading);
            target.sampleRate = (float) rate;
            target.original.reset();
            return true;
        }

        const auto newLength = SoundResampler::convertedLength (samples.getNumSamples(), storedRate, rate);

        if (const auto refusal = AudioFileCheck::checkShape (samples.getNumChannels(),
                                                             (juce::int64) juce::jmin (newLength, 1.0e18), rate))
        {
            report.add ({ named, refusal.title(), refusal.reason() });
            return false;
        }

        if (budget != nullptr)
        {
            const auto numSamples = (juce::int64) samples.getNumChannels() * (juce::int64) newLength;

            if (numSamples > *budget)
            {
                report.add ({ named, storedRateRefusal (named, storedRate).title,
                              "Converted to the device's rate, the sounds loaded together would hold more than " +
                                  juce::String (SoundLimits::maxConvertedSamples / 1000000) +
                                  " million samples; this sound was left out." });
                return false;
            }

            *budget -= numSamples;
        }

        if (! SoundResampler::convertInto (samples, storedRate, rate, loading, converter))
            return false;

        target.sampleRate = (float) rate;
        target.original = std::move (given);
        return true;
    }

    bool convertLoadingData (SoundLoadReport& report, TrackSound& target, double rate, bool keepOriginal,
                             juce::int64* budget)
    {
        auto& samples = target.loadingSamples();

        if ((double) target.sampleRate == rate || samples.getNumChannels() == 0 || samples.getNumSamples() == 0)
        {
            target.sampleRate = (float) rate;
            target.original.reset();
            return true;
        }

        const double storedRate = target.sampleRate;

        if (! (storedRate >= SoundLimits::minStoredRate && storedRate <= SoundLimits::maxSampleRate))
        {
            report.add (storedRateRefusal (target.path, storedRate));
            samples.setSize (0, 0);
            return false;
        }

        auto given = std::make_shared<SoundData>();
        given->samples = std::move (samples);
        given->sampleRate = storedRate;

        if (! convertFrom (report, target, given, rate, budget))
        {
            samples.setSize (0, 0);
            return false;
        }

        if (! keepOriginal)
            target.original.reset();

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

    const auto result = SoundFileLoader::load (formatManager, soundLoadReport, file, *target, containerIndex,
                                               (double) sampleRate.load());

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

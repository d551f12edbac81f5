// Sound file loading: audio files through the format manager, converted to the processor's rate through a
// temporary WAV file, and the sound containers by their extension. [message thread]

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegularFile.h"
#include "engine/sounds/SoundLimits.h"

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

    constexpr juce::uint32 chunkName (const char (&name)[5]) noexcept
    {
        return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8) |
               ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
    }

    constexpr int minDs64Length = 28;                // a ds64 chunk holds at least the RIFF size, data size and count
    constexpr juce::uint32 minExtensibleLength = 40; // a fmt chunk long enough to hold a channel mask
    constexpr int extensibleMaskSkip = 4;            // cbSize and wValidBitsPerSample come before the mask
    constexpr juce::uint16 pcmFormatTag = 1;
    constexpr juce::uint16 floatFormatTag = 3;
    constexpr juce::uint16 extensibleFormatTag = 0xfffe;
    constexpr juce::uint16 firstOggVorbisFormatTag = 0x674f; // the six Ogg Vorbis modes the WAV reader hands on
    constexpr juce::uint16 lastOggVorbisFormatTag = 0x6771;

    bool isAllowedWavBitDepth (int bits) noexcept
    {
        return std::find (std::begin (SoundLimits::wavBitDepths), std::end (SoundLimits::wavBitDepths), bits) !=
               std::end (SoundLimits::wavBitDepths);
    }

    /** A fmt chunk the framework's WAV reader may be given: a channel count and rate in range, a bit depth it
        converts, and (extensible format) a channel mask that names only defined speaker positions. The reader
        builds its channel layout from the mask inside its constructor and derives a bit depth above 64 by
        dividing by the rate, so these are checked before it is made. Leaves the stream anywhere. */
    bool isUsableWavFormatChunk (juce::InputStream& in, juce::uint32 chunkLength)
    {
        const auto formatTag = (juce::uint16) in.readShort();

        if (formatTag >= firstOggVorbisFormatTag && formatTag <= lastOggVorbisFormatTag)
            return true; // decoded by the Ogg Vorbis reader, whose report is checked like any other

        const auto numChannels = (int) (juce::uint16) in.readShort();
        const auto rate = (juce::uint32) in.readInt();
        in.skipNextBytes (6); // bytes per second and block alignment
        const auto bits = (int) (juce::uint16) in.readShort();

        if (numChannels < 1 || numChannels > SoundLimits::maxAudioFileChannels || rate == 0 ||
            (double) rate > SoundLimits::maxSampleRate || ! isAllowedWavBitDepth (bits))
            return false;

        if (formatTag == extensibleFormatTag && chunkLength >= minExtensibleLength)
        {
            in.skipNextBytes (extensibleMaskSkip);
            const auto channelMask = (juce::uint32) in.readInt();
            return (channelMask & ~SoundLimits::wavSpeakerPositionsMask) == 0;
        }

        return formatTag == pcmFormatTag || formatTag == floatFormatTag || formatTag == extensibleFormatTag;
    }

    /**
        False when the file is a WAV (RIFF or RF64) file that the framework's WAV reader must not be given: a fmt
        chunk that isUsableWavFormatChunk refuses, a 64-bit data size beyond the file, or a metadata chunk that
        the reader allocates its declared size for (bext, smpl, inst, cue) claiming more bytes than the file has.
        The chunks are walked exactly as that reader walks them, so every fmt chunk it would act on is seen here.
        True for any other file: its reader's report is checked once it is made.
    */
    bool wavHeaderIsSafe (juce::InputStream& in)
    {
        const auto totalLength = in.getTotalLength();
        const auto firstChunk = (juce::uint32) in.readInt();
        const bool isRF64 = firstChunk == chunkName ("RF64");
        juce::uint64 end = 0;
        juce::int64 rf64DataLength = 0;

        if (isRF64)
            in.skipNextBytes (4); // the RIFF size is -1 in an RF64 file
        else if (firstChunk == chunkName ("RIFF"))
            end = (juce::uint64) (juce::uint32) in.readInt() + (juce::uint64) in.getPosition();
        else
            return true;

        const auto startOfRiffChunk = in.getPosition();

        if ((juce::uint32) in.readInt() != chunkName ("WAVE"))
            return true;

        if (isRF64 && (juce::uint32) in.readInt() == chunkName ("ds64"))
        {
            const auto length = (juce::uint32) in.readInt();

            if (length < minDs64Length)
                return true;

            const auto chunkEnd = in.getPosition() + length + (length & 1);
            end = (juce::uint64) in.readInt64() + (juce::uint64) startOfRiffChunk;
            rf64DataLength = in.readInt64();

            if (rf64DataLength > totalLength)
                return false;

            in.setPosition (chunkEnd);
        }

        while ((juce::uint64) in.getPosition() < end && ! in.isExhausted())
        {
            const auto type = (juce::uint32) in.readInt();
            const auto length = (juce::uint32) in.readInt();
            const auto start = in.getPosition();
            auto chunkEnd = start + length + (length & 1);

            if (type == chunkName ("fmt "))
            {
                if (! isUsableWavFormatChunk (in, length))
                    return false;
            }
            else if (type == chunkName ("data"))
            {
                if (isRF64 && rf64DataLength > 0)
                    chunkEnd = start + rf64DataLength + (rf64DataLength & 1);
            }
            else if (type == chunkName ("bext") || type == chunkName ("smpl") || type == chunkName ("inst") ||
                     type == chunkName ("INST") || type == chunkName ("cue "))
            {
                if ((juce::int64) length > totalLength - start)
                    return false;
            }
            else if (type != chunkName ("axml") && type != chunkName ("iXML") && type != chunkName ("LIST") &&
                     type != chunkName ("acid") && type != chunkName ("Trkn") && chunkEnd <= start)
            {
                break; // the reader stops at an empty chunk of a type it does not know
            }

            in.setPosition (chunkEnd);
        }

        return true;
    }

    bool isAllowedBitDepth (const juce::AudioFormatReader& reader)
    {
        const auto format = reader.getFormatName();
        const auto bits = (int) reader.bitsPerSample;

        if (format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName())
            return isAllowedWavBitDepth (bits);

        if (format == juce::FlacAudioFormat().getFormatName())
            return bits >= SoundLimits::minFlacBits && bits <= SoundLimits::maxFlacBits;

        if (format == juce::OggVorbisAudioFormat().getFormatName())
            return bits == SoundLimits::oggVorbisBits;

        if (format == juce::MP3AudioFormat().getFormatName())
            return bits == SoundLimits::mp3Bits;

        return bits > 0 && bits <= SoundLimits::maxFlacBits;
    }

    /** True when what a reader says about a file is something the loader may size buffers from and read: a bit
        depth the format has, channels, rate and length in range. The WAV and AIFF readers take the frame count
        from a header and read whatever the file holds there, so it must also fit in the bytes the file has. */
    bool describesLoadableAudio (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto numChannels = (juce::int64) reader.numChannels;

        if (numChannels > SoundLimits::maxAudioFileChannels || ! isAllowedBitDepth (reader) ||
            ! SoundLimits::allows (numChannels, reader.lengthInSamples, reader.sampleRate))
            return false;

        const auto format = reader.getFormatName();

        if (format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName())
        {
            const auto bytesPerFrame = numChannels * (juce::int64) reader.bitsPerSample / bitsPerByte;
            return reader.lengthInSamples <= file.getSize() / bytesPerFrame;
        }

        return true;
    }

    /** A reader on an audio file, or none; corrupt when a format recognised the file but it cannot be used. */
    struct CheckedReader
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        bool corrupt = false;
    };

    /** Opens a reader on an audio file when it is a regular file whose header the framework's readers may be
        given and what the reader reports can be used. */
    CheckedReader openCheckedReader (juce::AudioFormatManager& formats, const juce::File& file)
    {
        CheckedReader result;

        if (! RegularFile::isRegular (file))
            return result;

        {
            juce::FileInputStream header (file);

            if (! header.openedOk())
                return result;

            if (! wavHeaderIsSafe (header))
            {
                result.corrupt = true;
                return result;
            }
        }

        result.reader.reset (formats.createReaderFor (file));

        if (result.reader != nullptr && ! describesLoadableAudio (*result.reader, file))
        {
            result.reader.reset();
            result.corrupt = true;
        }

        return result;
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

    // A file that a format recognises but that cannot be used is refused before it is converted or read.
    auto opened = openCheckedReader (formatManager, file);

    if (opened.corrupt)
        showCorruptFileMessage();

    auto reader = std::move (opened.reader);

    if (reader == nullptr)
        return false;

    const auto processorRate = sampleRate.load();
    juce::File source = file;

    if (reader->sampleRate != (double) processorRate)
    {
        reader.reset();
        source = convertToSampleRate (file, (double) processorRate);
        reader = openCheckedReader (formatManager, source).reader;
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
    auto opened = openCheckedReader (formatManager, source);
    auto reader = std::move (opened.reader);

    if (reader == nullptr)
    {
        showCorruptFileMessage();
        return opened.corrupt ? juce::File() : source; // a file that cannot be used is not read at all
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

    // A conversion to more frames than a sound holds is refused before anything is allocated.
    if (! std::isfinite (newLength) || newLength > (double) SoundLimits::maxFrames ||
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

#include "engine/sounds/SoundContainer.h"

#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegularFile.h"
#include "engine/sounds/AudioFileCheck.h"
#include "engine/sounds/SoundLimits.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr int binMagicLength = 10;      // "<?PeloxBIN", no terminator
    constexpr int longestStringHeader = 13; // "<!PeloxSound" and its NUL
    constexpr int int64Bytes = 8;
    constexpr int float32Bytes = 4;
    constexpr int int16Bytes = 2;
    constexpr float int16FullScale = 32768.0f; // -32768 loads as -1.0
    constexpr int maxStoredChannels = 2;       // frames hold channel 0 and, for more channels, channel 1
    constexpr int maxRecordChannels = 127;     // the channel byte is signed
    constexpr int copyChunkBytes = 64 * 1024;
    constexpr juce::uint8 float32RecordType = 'S';
    constexpr juce::uint8 int16RecordType = 's';
    constexpr juce::uint8 flacStorage = 'F';

    const juce::String errorLoadingTitle { "Error Loading File" };
    const juce::String notRecognisedTitle { "Error Loading File: format not recognized!" };

    /** Reads exactly numBytes into block; memory grows only as the stream delivers data, so a count that the
        stream cannot back never allocates more than the data that is really there. */
    bool readExactly (juce::InputStream& in, juce::MemoryBlock& block, juce::int64 numBytes)
    {
        block.reset();

        if (numBytes < 0 || (juce::uint64) numBytes > (juce::uint64) std::numeric_limits<size_t>::max())
            return false;

        juce::int64 numRead = 0;

        while (numRead < numBytes)
        {
            if ((juce::int64) block.getSize() == numRead)
                block.setSize ((size_t) juce::jmin (numBytes, juce::jmax<juce::int64> (copyChunkBytes, 2 * numRead)));

            const auto chunk = (int) juce::jmin<juce::int64> (copyChunkBytes, (juce::int64) block.getSize() - numRead);
            const int got = in.read (static_cast<char*> (block.getData()) + numRead, chunk);

            if (got <= 0)
                return false;

            numRead += got;
        }

        return true;
    }

    /** Passes over exactly numBytes of a stream that cannot seek cheaply (a decompressor). */
    bool skipExactly (juce::InputStream& in, juce::int64 numBytes)
    {
        juce::HeapBlock<char> scratch ((size_t) copyChunkBytes);

        while (numBytes > 0)
        {
            const int got = in.read (scratch.get(), (int) juce::jmin<juce::int64> (copyChunkBytes, numBytes));

            if (got <= 0)
                return false;

            numBytes -= got;
        }

        return true;
    }

    float readFloat32 (const juce::uint8* bytes) noexcept
    {
        const auto bits = juce::ByteOrder::littleEndianInt (bytes);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    bool readInt64 (juce::InputStream& in, juce::int64& value)
    {
        juce::uint8 bytes[int64Bytes];

        if (in.read (bytes, int64Bytes) != int64Bytes)
            return false;

        value = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes);
        return true;
    }

    bool startsWithBinMagic (juce::InputStream& in)
    {
        char bytes[binMagicLength];

        if (in.read (bytes, binMagicLength) != binMagicLength)
            return false;

        for (int i = 0; i < binMagicLength; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (juce::uint8) bytes[i]) !=
                juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) SoundContainerReader::binMagic[i]))
                return false;

        return true;
    }

    /** The NUL-terminated header string, read from offset 0 for at most the longest header's length; empty when
        no NUL comes in time. Leaves the stream just after the NUL. */
    juce::String readStringHeader (juce::InputStream& in)
    {
        in.setPosition (0);
        char text[longestStringHeader] {};

        for (int i = 0; i < longestStringHeader; ++i)
        {
            if (in.read (text + i, 1) != 1)
                return {};

            if (text[i] == 0)
                return juce::String (juce::CharPointer_ASCII (text));
        }

        return {};
    }
} // namespace

SoundContainerReader::SoundContainerReader (const juce::File& containerFile, TrackSound& sound,
                                            SoundLoadReport& failures)
    : file (containerFile), target (sound), report (failures)
{
}

void SoundContainerReader::reportFailure (const juce::String& title)
{
    // The title says what went wrong; the message names the file.
    report.add ({ file.getFullPathName(), title, {}, Notifier::Icon::none });
}

SoundContainerReader::Result SoundContainerReader::read (int containerIndex)
{
    anySamples = false;

    // Only a regular file is opened (a FIFO would wait for a writer, a device would never end), and it is read
    // no further than the size it had when it was opened.
    if (RegularFile::isRegular (file))
    {
        juce::FileInputStream fileStream (file);

        if (fileStream.openedOk())
        {
            juce::SubregionStream stream (&fileStream, 0, fileStream.getTotalLength(), false);

            if (startsWithBinMagic (stream))
                return readBin (stream, containerIndex);

            const auto header = readStringHeader (stream);

            if (header == pzipMagic)
                return readPZip (stream);

            if (header == soundMagic)
                return readSoundStream (stream, containerIndex);
        }
    }

    reportFailure (notRecognisedTitle);
    return {};
}

SoundContainerReader::Result SoundContainerReader::corrupt()
{
    reportFailure (errorLoadingTitle);
    return {};
}

bool SoundContainerReader::parseRecordHead (const juce::uint8* bytes, RecordHead& head)
{
    constexpr int framesOffset = 1;
    constexpr int storageOffset = recordHeadSize - 1;

    head.numChannels = (int) (juce::int8) bytes[0];
    head.numFrames = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + framesOffset);
    head.isFlac = bytes[storageOffset] == flacStorage;

    return head.numChannels >= 1 && head.numChannels <= maxRecordChannels && head.numFrames >= 0 &&
           head.numFrames <= SoundLimits::maxFrames;
}

//==============================================================================
SoundContainerReader::Result SoundContainerReader::readBin (juce::InputStream& stream, int containerIndex)
{
    auto outcome = readBinPass (stream, containerIndex);

    // An index past the last record falls back to record 0, once.
    if (outcome == Outcome::passed && containerIndex != 0)
        outcome = readBinPass (stream, 0);

    if (outcome == Outcome::corrupt)
        return corrupt();

    return { true, anySamples };
}

SoundContainerReader::Outcome SoundContainerReader::readBinPass (juce::InputStream& stream, int containerIndex)
{
    stream.setPosition (binMagicLength);

    // Every record takes at least its head from the file, so the loop ends with the file.
    for (int recordIndex = 0;; ++recordIndex)
    {
        juce::uint8 type = 0;

        if (stream.read (&type, 1) != 1 || (type != float32RecordType && type != int16RecordType))
            return Outcome::passed;

        juce::uint8 headBytes[recordHeadSize];
        RecordHead head;

        if (stream.read (headBytes, recordHeadSize) != recordHeadSize || ! parseRecordHead (headBytes, head))
            return Outcome::corrupt;

        const bool selected = recordIndex == containerIndex;

        if (head.isFlac)
        {
            juce::int64 flacSize = 0;

            if (! readInt64 (stream, flacSize) || flacSize < 0 ||
                flacSize > stream.getTotalLength() - stream.getPosition())
                return Outcome::corrupt;

            if (! selected)
            {
                stream.setPosition (stream.getPosition() + flacSize);
                continue;
            }

            juce::MemoryBlock flacData;

            if (! readExactly (stream, flacData, flacSize))
                return Outcome::corrupt;

            if (const auto outcome = loadFlacRecord (head, flacData); outcome != Outcome::passed)
                return outcome;

            continue;
        }

        const int bytesPerSample = type == float32RecordType ? float32Bytes : int16Bytes;

        if (selected)
        {
            juce::GZIPDecompressorInputStream frames (&stream, false, juce::GZIPDecompressorInputStream::zlibFormat);
            return loadFramesRecord (head, frames, bytesPerSample);
        }

        const auto recordBytes = head.numChannels * head.numFrames * bytesPerSample;

        if (recordBytes > stream.getTotalLength() - stream.getPosition())
            return Outcome::corrupt;

        stream.setPosition (stream.getPosition() + recordBytes);
    }
}

SoundContainerReader::Result SoundContainerReader::readPZip (juce::InputStream& stream)
{
    juce::uint8 headBytes[pzipHeadSize];

    {
        juce::GZIPDecompressorInputStream head (&stream, false, juce::GZIPDecompressorInputStream::zlibFormat);

        if (head.read (headBytes, pzipHeadSize) != pzipHeadSize)
            return corrupt();
    }

    // The same fields as a record head, without the storage byte: this layout holds int16 frames only.
    juce::uint8 recordBytes[recordHeadSize] {};
    std::copy (headBytes, headBytes + pzipHeadSize, recordBytes);
    RecordHead head;

    if (! parseRecordHead (recordBytes, head))
        return corrupt();

    // The frames come from a second decompressor that starts where the first one's block reading left the
    // file. A file that ended within that block holds no frames: nothing is loaded.
    if (head.numFrames > 0 && stream.isExhausted())
        return { true, false };

    juce::GZIPDecompressorInputStream frames (&stream, false, juce::GZIPDecompressorInputStream::zlibFormat);

    if (loadFramesRecord (head, frames, int16Bytes) == Outcome::corrupt)
        return corrupt();

    return { true, anySamples };
}

SoundContainerReader::Result SoundContainerReader::readSoundStream (juce::InputStream& stream, int containerIndex)
{
    juce::GZIPDecompressorInputStream records (&stream, false, juce::GZIPDecompressorInputStream::zlibFormat);

    for (int recordIndex = 0;; ++recordIndex)
    {
        juce::uint8 headBytes[recordHeadSize];
        const int headRead = records.read (headBytes, recordHeadSize);

        if (headRead == 0)
            return { true, false }; // exhausted: an index past the last record loads nothing

        RecordHead head;

        if (headRead != recordHeadSize || ! parseRecordHead (headBytes, head))
            return corrupt();

        const bool selected = recordIndex == containerIndex;
        Outcome outcome = Outcome::passed;

        if (head.isFlac)
        {
            juce::int64 flacSize = 0;

            if (! readInt64 (records, flacSize) || flacSize < 0 || flacSize > SoundLimits::maxFrames)
                return corrupt();

            if (selected)
            {
                juce::MemoryBlock flacData;

                if (! readExactly (records, flacData, flacSize))
                    return corrupt();

                outcome = loadFlacRecord (head, flacData);
            }
            else if (! skipExactly (records, flacSize))
            {
                return corrupt();
            }
        }
        else if (selected)
        {
            outcome = loadFramesRecord (head, records, int16Bytes);
        }
        else if (! skipExactly (records, head.numChannels * head.numFrames * int16Bytes))
        {
            return corrupt();
        }

        if (outcome == Outcome::corrupt)
            return corrupt();

        if (outcome == Outcome::loaded)
            return { true, anySamples };
    }
}

//==============================================================================
SoundContainerReader::Outcome SoundContainerReader::loadFlacRecord (const RecordHead& head, juce::MemoryBlock& flacData)
{
    juce::FlacAudioFormat flacFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flacFormat.createReaderFor (new juce::MemoryInputStream (flacData, false), true));

    if (reader == nullptr)
    {
        reportFailure (errorLoadingTitle);
        return Outcome::passed;
    }

    if (! SoundLimits::allows (head.numChannels, head.numFrames, reader->sampleRate))
        return Outcome::corrupt;

    // The sound is the frames the stream really holds, up to the head's count: a head that claims more (a file
    // cut short, or one that lies) never sizes the buffer beyond what the stream fills, and the claimed frames
    // that are missing, which would read as silence, are left out like a FLAC file's.
    juce::MemoryInputStream stream (flacData, false);
    const auto numFrames = (int) AudioFileCheck::countFlacFrames (stream, head.numFrames);

    if (numFrames == 0 && head.numFrames > 0)
    {
        reportFailure (errorLoadingTitle); // not one frame decodes: as if the decoder had rejected the stream
        return Outcome::passed;
    }

    // The framework's reader stops at the length the stream's info gives, which may be less than its frames hold.
    reader->lengthInSamples = numFrames;
    auto& samples = target.loadingSamples();
    samples.setSize (head.numChannels, numFrames, true, true, false);
    reader->read (&samples, 0, numFrames, 0, true, true);

    target.path = file.getFullPathName();
    target.sampleRate = (float) reader->sampleRate;
    anySamples = numFrames > 0;
    return Outcome::loaded;
}

SoundContainerReader::Outcome SoundContainerReader::loadFramesRecord (const RecordHead& head, juce::InputStream& frames,
                                                                      int bytesPerSample)
{
    if (! SoundLimits::allows (head.numChannels, head.numFrames))
        return Outcome::corrupt;

    const int storedChannels = juce::jmin (head.numChannels, maxStoredChannels);
    const int numFrames = (int) head.numFrames;
    juce::MemoryBlock raw;

    if (! readExactly (frames, raw, (juce::int64) numFrames * storedChannels * bytesPerSample))
        return Outcome::corrupt;

    auto& samples = target.loadingSamples();
    samples.setSize (head.numChannels, numFrames, true, true, false);
    const auto* bytes = static_cast<const juce::uint8*> (raw.getData());

    for (int channel = 0; channel < storedChannels; ++channel)
    {
        auto* destination = samples.getWritePointer (channel);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            const auto sampleIndex = (size_t) frame * (size_t) storedChannels + (size_t) channel;
            const auto* sample = bytes + sampleIndex * (size_t) bytesPerSample;

            if (bytesPerSample == float32Bytes)
                destination[frame] = readFloat32 (sample);
            else
                destination[frame] = (float) (juce::int16) juce::ByteOrder::littleEndianShort (sample) / int16FullScale;
        }
    }

    target.path = file.getFullPathName();
    anySamples = numFrames > 0;
    return Outcome::loaded;
}

//==============================================================================
bool PeloxKvt1AudioProcessor::loadSoundContainer (const juce::File& file, int containerIndex, bool* samplesLoaded)
{
    SoundContainerReader::Result result;

    if (selectedSound != nullptr)
        result = SoundContainerReader (file, *selectedSound, soundLoadReport).read (containerIndex);

    if (samplesLoaded != nullptr)
        *samplesLoaded = result.samplesLoaded;

    return result.recognised;
}

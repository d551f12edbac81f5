/*
 * Reads and writes sound maps, which are a zlib stream of a header, a version byte, per-track
 * records (track byte, play style, sound count) each followed by sound records with settings and
 * 32-bit float samples, and an end marker. A write builds a Snapshot: takeSettings copies each
 * sound's settings and points at its samples, copySamples copies those samples into the snapshot,
 * and LayoutWriter streams the layout through a compressor into a temporary file that then
 * replaces the target. A read loads the whole file, decompresses it, and lets MapParser walk the
 * layout through ExactReader. MapParser keeps budgets on record bytes, total samples and unpacked
 * bytes, the last derived from the file's size, so a small damaged file cannot make it allocate
 * much. Progress callbacks report on both directions and can stop them.
 */
#include "engine/sounds/SoundMapFile.h"

#include "engine/platform/RegularFile.h"
#include "engine/sequencer/SequencerTrack.h"
#include "engine/state/StreamText.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int float32Bytes = 4;
    constexpr int maxStoredChannels = 127; // the channel byte is signed
    constexpr int fileBufferBytes = 32768;
    constexpr int compressionLevel = -1; // the framework's default
    constexpr int zlibWindowBits = 0;
    constexpr int inputBufferBytes = 65536;
    constexpr int sampleChunkBytes = 1 << 20; // sample data grows by at most this much before it is read

    /** Bytes of a sound's sample data in the layout: every channel's frames as 32-bit floats. */
    juce::int64 sampleBytes (const SoundMapFile::Snapshot::Sound& sound)
    {
        // Example: 2 channels of 48000 frames give 2 × 48000 × 4 = 384000 bytes.
        const auto& samples = sound.data();
        return (juce::int64) samples.getNumChannels() * samples.getNumSamples() * float32Bytes;
    }

    /** The sound a read, a copy or a write is at, as the progress window shows it ("Track 3: kick.wav"). */
    juce::String describe (int trackIndex, const juce::String& path)
    {
        // Only '/' is looked for; trackIndex 2 with "/a/kick.wav" gives "Track 3: kick.wav".
        return "Track " + juce::String (trackIndex + 1) + ": " + path.fromLastOccurrenceOf ("/", false, false);
    }

    juce::String describe (const SoundMapFile::Snapshot::Track& track, const SoundMapFile::Snapshot::Sound& sound)
    {
        return describe (track.index, sound.path);
    }

    const juce::String damagedText { "The file is damaged or incomplete." };
    const juce::String notReadableText { "The file cannot be read." };
    const juce::String tooManyRecordsText { "The file holds more records than a sound map may hold." };
    const juce::String recordsPastItsSizeText {
        "The file is damaged or incomplete: it unpacks to far more records than a file of its size holds."
    };
    const juce::String samplesPastItsSizeText {
        "The file is damaged or incomplete: its sounds claim far more sample data than a file of its size holds."
    };

    /** Reads exact amounts from a stream that may end early or fail (a decompressor), in blocks of its own so
        that small fields do not each cost a call into the decompressor. */
    class ExactReader
    {
    public:
        // The buffer is allocated once; available and offset start at 0, so the first read refills
        // or bypasses it.
        explicit ExactReader (juce::InputStream& source) : in (source), buffer ((size_t) inputBufferBytes) {}

        /** True when all numBytes were read; false when the stream ended or failed before. */
        bool read (void* destination, juce::int64 numBytes)
        {
            auto* out = static_cast<juce::uint8*> (destination);

            while (numBytes > 0)
            {
                // Only an exhausted buffer allows the direct read below, so bytes already buffered
                // are always handed out first and the stream's order is kept.
                if (offset == available)
                {
                    // Large reads go straight into the destination.
                    if (numBytes >= inputBufferBytes)
                    {
                        // At most sampleChunkBytes per call; got of 0 or less means the stream
                        // ended or failed, and the bytes copied so far stay in the destination.
                        const int got = in.read (out, (int) juce::jmin<juce::int64> (numBytes, sampleChunkBytes));

                        if (got <= 0)
                            return false;

                        out += got;
                        numBytes -= got;
                        continue;
                    }

                    if (! refill())
                        return false;
                }

                // Example: with 100 buffered bytes left and 4 wanted, 4 are copied and offset
                // moves by 4.
                const auto taken = (int) juce::jmin<juce::int64> (numBytes, available - offset);
                std::memcpy (out, buffer.get() + offset, (size_t) taken);
                offset += taken;
                out += taken;
                numBytes -= taken;
            }

            return true;
        }

        /** Reads up to and including the next NUL, but no more than maxBytes bytes (the NUL counted), and appends
            the bytes before it to text. Returns the bytes read; found tells whether the NUL was among them. */
        int readUpToNul (juce::MemoryOutputStream& text, int maxBytes, bool& found)
        {
            found = false;
            int numRead = 0;

            while (numRead < maxBytes)
            {
                // A stream that ends here leaves found false with fewer than maxBytes read, which
                // the caller takes as damage.
                if (offset == available && ! refill())
                    break;

                const auto* start = buffer.get() + offset;
                // Bounded by both the buffered bytes and the allowance left, so memchr never looks
                // past maxBytes.
                const int span = juce::jmin (available - offset, maxBytes - numRead);
                const auto* nul = static_cast<const juce::uint8*> (std::memchr (start, 0, (size_t) span));
                const int length = nul != nullptr ? (int) (nul - start) : span;
                text.write (start, (size_t) length);
                offset += length;
                numRead += length;

                if (nul != nullptr)
                {
                    // The NUL is consumed and counted but not appended. Example: buffered "ab\0c"
                    // with maxBytes 10 appends "ab", returns 3, and leaves "c" for the next read.
                    ++offset;
                    ++numRead;
                    found = true;
                    break;
                }
            }

            return numRead;
        }

    private:
        bool refill()
        {
            offset = 0;
            // jmax keeps a negative return from read from becoming a negative count.
            available = juce::jmax (0, in.read (buffer.get(), inputBufferBytes));
            return available > 0;
        }

        juce::InputStream& in;
        juce::HeapBlock<juce::uint8> buffer;
        int available = 0, offset = 0;
    };

    /** Parses the decompressed layout into new sounds; stops at the first fault with its message. */
    class MapParser
    {
    public:
        /** Told at every sound and every block of sample data, with the sound at hand ("Track 3: kick.wav");
            returns false to stop. */
        using Step = std::function<bool (const juce::String& currentSound)>;

        // trackOverride is -1 for a multi map, else the track every record goes to;
        // unpackedBytesAllowed caps all bytes the layout may unpack to.
        MapParser (juce::InputStream& source, int trackOverrideToUse, juce::int64 unpackedBytesAllowed,
                   Step stepToTell = {})
            : in (source), trackOverride (trackOverrideToUse), unpackedBytesLeft (unpackedBytesAllowed),
              step (std::move (stepToTell))
        {
        }

        SoundMapFile::ReadResult parse()
        {
            SoundMapFile::ReadResult result;

            if (! parseInto (result))
            {
                // A stop asked for by the step is not a fault: error stays empty and stopped is
                // set.
                result.error = stopped ? juce::String() : error;
                result.stopped = stopped;
                // Sounds parsed before the fault or stop are dropped, so a failed read never gives
                // a partial map.
                result.tracks = {};
            }

            return result;
        }

    private:
        bool parseInto (SoundMapFile::ReadResult& result)
        {
            // Read through readOther so that the header is charged to both byte budgets like any
            // record.
            juce::uint8 header[SoundMapFile::headerBytes];

            if (! readOther (header, sizeof (header)))
                return false;

            int version = 0;

            // Signed, and compared below with firstVersionWithLoops to decide whether loop fields
            // follow each sound.
            if (! readSignedByte (version))
                return false;

            // Leaves only at the end marker or a failure; a stream that ends early shows as damage
            // through readOther.
            for (;;)
            {
                int trackByte = 0;

                if (! readUnsignedByte (trackByte))
                    return false;

                if (trackByte == SoundMapFile::endMarker)
                    return true;

                // A single map goes into the panel's track whatever track it was stored from, so its track byte
                // is not looked at; a multi map's byte names the track and must be one of the eight.
                if (trackOverride < 0 && ! juce::isPositiveAndBelow (trackByte, EngineLimits::numTracks))
                    return fail ("A track number is out of range: " + juce::String (trackByte) + ".");

                const int track = trackOverride >= 0 ? trackOverride : trackByte;
                // Records that name the same track, or every record of a single map, append to the
                // same contents.
                auto& contents = result.tracks[(size_t) track];
                int playStyle = 0, count = 0;

                if (! readInt32 (playStyle) || ! readInt32 (count))
                    return false;

                // room subtracts sounds that earlier records already put into this track, so
                // repeated records together stay within soundsPerTrack.
                const int room = EngineLimits::soundsPerTrack - (int) contents.sounds.size();

                if (count < 0 || count > room)
                    return fail ("A sound count is out of range: " + juce::String (count) + " (a track holds at most " +
                                 juce::String (EngineLimits::soundsPerTrack) + " sounds).");

                contents.present = true;
                // An out-of-range play style is clamped rather than refused.
                contents.playStyle = juce::jlimit (0, PlayStyle::count - 1, playStyle);

                for (int i = 0; i < count; ++i)
                {
                    auto sound = std::make_unique<TrackSound>();

                    if (! readSound (*sound, version, track))
                        return false;

                    contents.sounds.push_back (std::move (sound));
                }
            }
        }

        bool readSound (TrackSound& sound, int version, int track)
        {
            float rate = 0.0f, pan = 0.0f, volume = 0.0f, velocityLow = 0.0f, velocityHigh = 0.0f;
            int containerIndex = 0;

            if (! readPath (sound.path))
                return false;

            // Set before the step is told, so progress names the sound being read.
            currentSound = describe (track, sound.path);

            if (! stepTaken() || ! readFiniteFloat (rate) || ! readFiniteFloat (pan) ||
                ! readFiniteFloat (volume) || ! readFiniteFloat (velocityLow) || ! readFiniteFloat (velocityHigh) ||
                ! readInt32 (containerIndex))
                return false;

            // The rate is kept as stored, unclamped; the other settings are clamped into their
            // ranges instead of refused.
            sound.sampleRate = rate;
            sound.pan = juce::jlimit (-1.0f, 1.0f, pan);
            sound.volume = juce::jlimit (0.0f, SoundMapFile::maxVolume, volume);
            sound.velocityLow = juce::jlimit (0.0f, 1.0f, velocityLow);
            sound.velocityHigh = juce::jlimit (0.0f, 1.0f, velocityHigh);
            sound.containerIndex = juce::jlimit (0, SoundMapFile::maxContainerIndex, containerIndex);

            // Older versions carry no loop fields, and the sound keeps the values TrackSound
            // starts with.
            if (version >= SoundMapFile::firstVersionWithLoops)
            {
                int looped = 0;
                float loopDecay = 0.0f;

                if (! readUnsignedByte (looped) || ! readFiniteFloat (loopDecay))
                    return false;

                sound.looped = looped != 0;
                sound.loopDecay = juce::jlimit (0.0f, 1.0f, loopDecay);
            }

            // The data did not come from the file at the sound's path: nothing may reload it from there.
            sound.embedded = true;
            return readSamples (sound);
        }

        bool readSamples (TrackSound& sound)
        {
            int numChannels = 0;
            juce::int64 numFrames = 0;

            // The channel byte is signed, so it reads as -128 to 127, and negatives are refused
            // below.
            if (! readSignedByte (numChannels) || ! readInt64 (numFrames))
                return false;

            // Zero channels pass with any frame count up to maxFrames, because the two-argument
            // allows refuses zero channels and is asked only when there are some.
            if (numChannels < 0 || numFrames < 0 || numFrames > SoundLimits::maxFrames ||
                (numChannels > 0 && ! SoundLimits::allows (numChannels, numFrames)))
                return fail ("A sound's size is out of range: " + juce::String (numChannels) + " channels of " +
                             juce::String (numFrames) + " frames.");

            auto& samples = sound.loadingSamples();

            // An empty sound has no sample bytes in the layout, matching the writer, which writes
            // zero frames when there are no channels.
            if (numChannels == 0 || numFrames == 0)
            {
                samples.setSize (numChannels, 0);
                return true;
            }

            // At most 127 channels times frames already checked against maxSamples / channels, so
            // the product cannot overflow.
            const auto numSamples = numChannels * numFrames;

            // samplesLeft is shared by every sound of the map, not reset per sound.
            if (numSamples > samplesLeft)
                return fail ("The file holds more sample data than a sound map may hold.");

            // A count beyond what a file of its size unpacks to is refused before anything is read for it.
            const auto numBytes = numSamples * float32Bytes;

            if (numBytes > unpackedBytesLeft)
                return fail (samplesPastItsSizeText);

            // Both budgets are charged before the bytes arrive; a fault after this ends the whole
            // parse anyway.
            samplesLeft -= numSamples;
            unpackedBytesLeft -= numBytes;

            // The data grows only as the stream delivers it, so counts that the file cannot back never
            // allocate more than the data that is really there.
            juce::MemoryBlock data;
            juce::int64 numRead = 0;

            while (numRead < numBytes)
            {
                // Growth by doubling from one chunk. Example: for 10 MB the block grows to 1, 2,
                // 4, 8 and then 10 MB as each size fills, and MemoryBlock::setSize keeps the bytes
                // already read.
                if ((juce::int64) data.getSize() == numRead)
                    data.setSize (
                        (size_t) juce::jmin (numBytes, juce::jmax<juce::int64> (sampleChunkBytes, 2 * numRead)));

                // At most one chunk per read, so the step is told about once per sampleChunkBytes.
                const auto chunk = juce::jmin<juce::int64> (sampleChunkBytes, (juce::int64) data.getSize() - numRead);

                if (! in.read (static_cast<char*> (data.getData()) + numRead, chunk))
                    return fail (damagedText);

                numRead += chunk;

                if (! stepTaken())
                    return false;
            }

            // No clearing or keeping is asked for, since every sample is written below.
            samples.setSize (numChannels, (int) numFrames, false, false, false);
            const auto* bytes = static_cast<const juce::uint8*> (data.getData());

            for (int channel = 0; channel < numChannels; ++channel)
            {
                float* destination = samples.getWritePointer (channel);
                // The layout is channel-major. Example: for 2 channels of 3 frames, channel 1
                // starts at byte 12.
                const auto* channelBytes = bytes + (size_t) channel * (size_t) numFrames * float32Bytes;

                for (juce::int64 frame = 0; frame < numFrames; ++frame)
                {
                    const float value = floatAt (channelBytes + frame * float32Bytes);
                    destination[frame] = std::isfinite (value) ? value : 0.0f; // damaged samples play as silence
                }
            }

            return true;
        }

        /** A NUL-terminated path, found with one scan of the bytes at hand rather than a call a byte. */
        bool readPath (juce::String& path)
        {
            // A path of the longest length and its NUL, but no further than the budgets reach.
            const auto maxBytes =
                (int) juce::jmin<juce::int64> (otherBytesLeft, unpackedBytesLeft, SoundMapFile::maxPathBytes + 1);
            juce::MemoryOutputStream bytes;
            bool found = false;
            const int numRead = in.readUpToNul (bytes, maxBytes, found);
            // Both budgets are charged with the bytes really read, the NUL included.
            otherBytesLeft -= numRead;
            unpackedBytesLeft -= numRead;

            if (! found)
            {
                if (numRead < maxBytes)
                    return fail (damagedText);

                if (maxBytes > SoundMapFile::maxPathBytes)
                    return fail ("A sound path is longer than " + juce::String (SoundMapFile::maxPathBytes) +
                                 " bytes.");

                return fail (otherBytesLeft == 0 ? tooManyRecordsText : recordsPastItsSizeText);
            }

            path = textFromStreamBytes (static_cast<const uint8_t*> (bytes.getData()), bytes.getDataSize());
            return true;
        }

        bool readFiniteFloat (float& value)
        {
            juce::uint8 bytes[float32Bytes];

            if (! readOther (bytes, sizeof (bytes)))
                return false;

            value = floatAt (bytes);
            // A NaN or infinity refuses the whole map; fail returns false for the ||.
            return std::isfinite (value) || fail ("A sound setting is not a number.");
        }

        bool readInt32 (int& value)
        {
            juce::uint8 bytes[4];

            if (! readOther (bytes, sizeof (bytes)))
                return false;

            // A value with its top bit set becomes negative, which the sound count check then
            // refuses.
            value = (int) juce::ByteOrder::littleEndianInt (bytes);
            return true;
        }

        bool readInt64 (juce::int64& value)
        {
            juce::uint8 bytes[8];

            if (! readOther (bytes, sizeof (bytes)))
                return false;

            // The same bit reinterpretation holds for frame counts, whose negatives are refused in
            // readSamples.
            value = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes);
            return true;
        }

        bool readUnsignedByte (int& value)
        {
            juce::uint8 byte = 0;

            if (! readOther (&byte, 1))
                return false;

            value = byte;
            return true;
        }

        bool readSignedByte (int& value)
        {
            juce::uint8 byte = 0;

            if (! readOther (&byte, 1))
                return false;

            value = (juce::int8) byte;
            return true;
        }

        /** Reads bytes that are not sample data, within their budgets. */
        bool readOther (void* destination, int numBytes)
        {
            // otherBytesLeft caps record bytes whatever the file's size, while unpackedBytesLeft
            // ties them to that size; the first check wins the message.
            if (numBytes > otherBytesLeft)
                return fail (tooManyRecordsText);

            if (numBytes > unpackedBytesLeft)
                return fail (recordsPastItsSizeText);

            otherBytesLeft -= numBytes;
            unpackedBytesLeft -= numBytes;
            // The budgets are charged before the read, and a short stream gives the damaged
            // message.
            return in.read (destination, numBytes) || fail (damagedText);
        }

        static float floatAt (const juce::uint8* bytes) noexcept
        {
            // The four little-endian bytes are copied bit for bit into a float rather than
            // converted, and memcpy avoids reading the integer through a float pointer.
            const auto bits = juce::ByteOrder::littleEndianInt (bytes);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        bool stepTaken()
        {
            // Without a step nothing ever stops; once told to stop, stopped stays set for parse.
            stopped = step && ! step (currentSound);
            return ! stopped;
        }

        bool fail (const juce::String& message)
        {
            // Only the first message is kept, so a fault deep in a read is not replaced by the
            // failures its callers return.
            if (error.isEmpty())
                error = message;

            return false;
        }

        ExactReader in;
        const int trackOverride;
        // Caps the bytes of everything but sample data, across the whole map.
        juce::int64 otherBytesLeft = SoundMapFile::maxOtherBytes;
        // Caps the samples of all sounds together.
        juce::int64 samplesLeft = SoundMapFile::maxTotalSamples;
        juce::int64 unpackedBytesLeft; // what the file's size allows it to unpack to, samples and records
        const Step step;
        juce::String error, currentSound;
        bool stopped = false;
    };

    /** Writes a snapshot's layout, telling progress after every block of sample data and after every sound. */
    class LayoutWriter
    {
    public:
        // progress is held by reference and must outlive the writer, as it does inside writeData's
        // single expression.
        LayoutWriter (juce::OutputStream& destination, const SoundMapFile::Progress& progressToTell)
            : out (destination), progress (progressToTell)
        {
        }

        bool write (const SoundMapFile::Snapshot& snapshot)
        {
            if (! out.write (SoundMapFile::headerText, (size_t) SoundMapFile::headerBytes) ||
                ! out.writeByte ((char) SoundMapFile::currentVersion))
                return false;

            // bytesWritten grows by the same parts that Snapshot::dataBytes sums, so the last tell
            // reports exactly dataBytes.
            bytesWritten += SoundMapFile::headerBytes + 1;

            for (auto& track : snapshot.tracks)
            {
                // These three writes are what trackHeadBytes counts; OutputStream writes the ints
                // little-endian.
                if (! out.writeByte ((char) track.index) || ! out.writeInt (track.playStyle) ||
                    ! out.writeInt ((int) track.sounds.size()))
                    return false;

                bytesWritten += trackHeadBytes;

                for (auto& sound : track.sounds)
                {
                    currentSound = describe (track, sound);

                    // Progress is told after every sound, empty ones included.
                    if (! writeSound (sound) || ! tell())
                        return false;
                }
            }

            if (! out.writeByte ((char) SoundMapFile::endMarker))
                return false;

            bytesWritten += 1;
            return tell(); // every byte of Snapshot::dataBytes
        }

    private:
        bool writeSound (const SoundMapFile::Snapshot::Sound& sound)
        {
            const auto& samples = sound.data();
            const int numChannels = samples.getNumChannels();
            // Zero frames for zero channels, so the reader finds no sample bytes to read.
            const int numFrames = numChannels > 0 ? samples.getNumSamples() : 0;

            // The reader reads this byte signed, so a larger count would come back negative.
            // Returning false without setting stopped lets writeFile report the channel limit.
            if (numChannels > maxStoredChannels)
                return false;

            // The order matches readSound for versions with loop fields; writeString ends the path
            // with a NUL, as readPath expects.
            const bool written = out.writeString (sound.path) && out.writeFloat (sound.sampleRate) &&
                                 out.writeFloat (sound.pan) && out.writeFloat (sound.volume) &&
                                 out.writeFloat (sound.velocityLow) && out.writeFloat (sound.velocityHigh) &&
                                 out.writeInt (sound.containerIndex) && out.writeBool (sound.looped) &&
                                 out.writeFloat (sound.loopDecay) && out.writeByte ((char) numChannels) &&
                                 out.writeInt64 (numFrames);
            // Counted even when a write failed, which does not matter because false ends the
            // write.
            bytesWritten += soundHeadBytes (sound);
            return written && writeSamples (samples, numFrames);
        }

        /** Each channel's frames as little-endian floats, in blocks so that progress moves and a stop is seen
            within one block's compression. */
        bool writeSamples (const juce::AudioBuffer<float>& samples, int numFrames)
        {
            for (int channel = 0; channel < samples.getNumChannels() && numFrames > 0; ++channel)
            {
                const float* data = samples.getReadPointer (channel);

                for (int first = 0; first < numFrames; first += sampleBlockFrames)
                {
                    const int count = juce::jmin (sampleBlockFrames, numFrames - first);
#if JUCE_LITTLE_ENDIAN
                    // On little-endian hosts the floats are already in the layout's byte order, so
                    // a whole block goes out in one write; otherwise writeFloat orders each
                    // sample.
                    if (! out.write (data + first, (size_t) count * sizeof (float)))
                        return false;
#else
                    for (int frame = first; frame < first + count; ++frame)
                        if (! out.writeFloat (data[frame]))
                            return false;
#endif
                    bytesWritten += (juce::int64) count * float32Bytes;

                    if (! tell())
                        return false;
                }
            }

            return true;
        }

        bool tell()
        {
            // Once stopped, the writer stays stopped even if later calls would return true.
            if (progress && ! progress (bytesWritten, currentSound))
                stopped = true;

            return ! stopped;
        }

        static constexpr int sampleBlockFrames = 65536; // 256 kB: some 20 ms of compression at the default level

        juce::OutputStream& out;
        const SoundMapFile::Progress& progress;
        juce::String currentSound;
        juce::int64 bytesWritten = 0;
        bool stopped = false;

    public:
        // One byte of track index and two 4-byte ints, as write sends them.
        static constexpr int trackHeadBytes = 1 + 4 + 4; // track byte, play style, sound count

        /** Bytes of a sound's record before its samples: the path with its NUL, seven 4-byte settings, the
            looped byte, the channel byte and the 8-byte frame count. */
        static juce::int64 soundHeadBytes (const SoundMapFile::Snapshot::Sound& sound)
        {
            // Example: the path "kick.wav" gives 8 + 1 + 38 = 47 bytes before its samples.
            constexpr int settingsBytes = 4 * 7 + 1 + 1 + 8;
            return (juce::int64) sound.path.getNumBytesAsUTF8() + 1 + settingsBytes;
        }
    };
} // namespace

namespace SoundMapFile
{
    bool isSingleMap (const juce::File& file)
    {
        return file.getFileExtension() == singleMapExtension; // case-sensitive on purpose
    }

    // Mirrors LayoutWriter's counting, so it can serve as the total for a write's progress.
    juce::int64 Snapshot::dataBytes() const
    {
        juce::int64 total = headerBytes + 1 + 1; // the header, the version and the end marker

        for (auto& track : tracks)
        {
            total += LayoutWriter::trackHeadBytes;

            for (auto& sound : track.sounds)
                total += LayoutWriter::soundHeadBytes (sound) + sampleBytes (sound);
        }

        return total;
    }

    Snapshot takeSettings (const SequencerTrack* tracks, int firstTrack, int lastTrack)
    {
        // The range is inclusive at both ends and is checked only in debug builds.
        jassert (0 <= firstTrack && firstTrack <= lastTrack && lastTrack < EngineLimits::numTracks);
        Snapshot snapshot;

        for (int trackIndex = firstTrack; trackIndex <= lastTrack; ++trackIndex)
        {
            const auto& track = tracks[trackIndex];
            auto& copy = snapshot.tracks.emplace_back();
            copy.index = trackIndex;
            copy.playStyle = track.playStyle;
            copy.sounds.reserve (track.sounds.size());

            for (auto& sound : track.sounds)
            {
                auto& soundCopy = copy.sounds.emplace_back();
                soundCopy.path = sound->path;
                // The data the sound was given, at its own rate, where what plays was converted from it.
                soundCopy.sampleRate =
                    sound->original != nullptr ? (float) sound->original->sampleRate : sound->sampleRate;
                soundCopy.pan = sound->pan;
                soundCopy.volume = sound->volume;
                soundCopy.velocityLow = sound->velocityLow;
                soundCopy.velocityHigh = sound->velocityHigh;
                soundCopy.containerIndex = sound->containerIndex;
                soundCopy.looped = sound->looped;
                soundCopy.loopDecay = sound->loopDecay;
                // given keeps the original alive through its shared pointer, while a pointer to
                // activeSamples owns nothing, so copySamples must run while the tracks' sounds
                // still exist.
                soundCopy.given = sound->original;
                soundCopy.source = sound->original != nullptr ? &sound->original->samples : &sound->activeSamples();
            }
        }

        return snapshot;
    }

    // Each copy drops source and given, leaving the snapshot with its own samples; progress counts
    // the bytes copied so far.
    bool copySamples (Snapshot& snapshot, const Progress& progress)
    {
        juce::int64 bytesCopied = 0;

        for (auto& track : snapshot.tracks)
        {
            for (auto& sound : track.sounds)
            {
                // Sounds already copied are skipped, so a second call after a stop carries on from
                // where the first one stopped.
                if (sound.source == nullptr)
                    continue;

                sound.samples.makeCopyOf (*sound.source);
                sound.source = nullptr;
                sound.given.reset();
                bytesCopied += sampleBytes (sound);

                if (progress && ! progress (bytesCopied, describe (track, sound)))
                    return false;
            }
        }

        return true;
    }

    Snapshot takeSnapshot (const SequencerTrack* tracks, int firstTrack, int lastTrack)
    {
        auto snapshot = takeSettings (tracks, firstTrack, lastTrack);
        // Without a progress nothing can stop the copy, so its result is not needed.
        copySamples (snapshot);
        return snapshot;
    }

    bool writeData (juce::OutputStream& out, const Snapshot& snapshot, const Progress& progress)
    {
        return LayoutWriter (out, progress).write (snapshot);
    }

    bool writeData (juce::OutputStream& out, const SequencerTrack* tracks, int firstTrack, int lastTrack)
    {
        return writeData (out, takeSnapshot (tracks, firstTrack, lastTrack));
    }

    bool writeCompressed (juce::OutputStream& out, const Snapshot& snapshot, const Progress& progress)
    {
        // Window bits 0 give the zlib header and the Adler-32 trailer.
        juce::GZIPCompressorOutputStream compressor (out, compressionLevel, zlibWindowBits);

        if (! writeData (compressor, snapshot, progress))
            return false;

        compressor.flush(); // ends the zlib stream; a failed write shows in the destination's status
        return true;
    }

    bool writeCompressed (juce::OutputStream& out, const SequencerTrack* tracks, int firstTrack, int lastTrack)
    {
        return writeCompressed (out, takeSnapshot (tracks, firstTrack, lastTrack));
    }

    WriteOutcome writeFile (const juce::File& file, const Snapshot& snapshot, const Progress& progress)
    {
        const auto creatingError = "Error Creating File!", writingError = "Error Writing File!";
        bool stopped = false;
        // Wraps progress to remember a stop, so a false from writeCompressed can be told apart
        // from a failed write.
        const Progress watched = [&] (juce::int64 bytes, const juce::String& sound)
        {
            stopped = progress && ! progress (bytes, sound);
            return ! stopped;
        };

        // The temporary file sits beside the target and is removed when it goes, unless it became the target.
        juce::TemporaryFile temporary (file);

        {
            // The stream lives in this block, so it is closed before the temporary file replaces
            // the target.
            juce::FileOutputStream out (temporary.getFile(), fileBufferBytes);

            if (! out.openedOk())
                return { WriteOutcome::Kind::failed, creatingError, out.getStatus().getErrorMessage() };

            const bool written = writeCompressed (out, snapshot, watched);

            // A stop is reported before the stream's status, and the temporary file is removed as
            // the function returns.
            if (stopped)
                return { WriteOutcome::Kind::cancelled, {}, {} };

            out.flush();

            // Checked before written, so a failing disk is not reported as a channel count.
            if (out.getStatus().failed())
                return { WriteOutcome::Kind::failed, writingError, out.getStatus().getErrorMessage() };

            // With the stream healthy and no stop, writeSound's channel limit is the only cause
            // left for a false.
            if (! written)
                return { WriteOutcome::Kind::failed, writingError,
                         "A sound has more than " + juce::String (maxStoredChannels) + " channels." };
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            return { WriteOutcome::Kind::failed, creatingError, "The file could not be replaced." };

        return {};
    }

    juce::String writeFile (const juce::File& file, const SequencerTrack* tracks, int firstTrack, int lastTrack)
    {
        // Only the title of the outcome is returned.
        return writeFile (file, takeSnapshot (tracks, firstTrack, lastTrack)).title;
    }

    juce::int64 unpackedBytesAllowed (juce::int64 fileBytes)
    {
        // fileBytes is clamped to maxUnpackedBytes / maxUnpackRatio before multiplying, so the
        // product cannot overflow. The result is fileBytes × maxUnpackRatio, raised to at least
        // minUnpackedBytesAllowed and capped at maxUnpackedBytes.
        const auto byRatio =
            juce::jlimit<juce::int64> (0, maxUnpackedBytes / maxUnpackRatio, fileBytes) * maxUnpackRatio;
        return juce::jmin (maxUnpackedBytes, juce::jmax (minUnpackedBytesAllowed, byRatio));
    }

    ReadResult readData (juce::InputStream& data, int trackOverride)
    {
        jassert (trackOverride >= -1 && trackOverride < EngineLimits::numTracks);
        // Uncompressed data has no file size to go by, so it gets the whole maxUnpackedBytes
        // budget and reports no progress.
        return MapParser (data, trackOverride, maxUnpackedBytes).parse();
    }

    ReadResult readCompressed (const void* bytes, size_t numBytes, int trackOverride, const ReadProgress& progress)
    {
        jassert (trackOverride >= -1 && trackOverride < EngineLimits::numTracks);
        // No copy is made, so bytes must stay valid for the whole parse.
        juce::MemoryInputStream compressed (bytes, numBytes, false);
        // The decompressor does not own the source stream, and zlibFormat matches the header that
        // writeCompressed writes.
        juce::GZIPDecompressorInputStream decompressed (&compressed, false,
                                                        juce::GZIPDecompressorInputStream::zlibFormat);
        MapParser::Step step;

        if (progress)
            step = [&] (const juce::String& sound)
            { return progress ((double) compressed.getPosition() / (double) juce::jmax<size_t> (1, numBytes), sound); };

        return MapParser (decompressed, trackOverride, unpackedBytesAllowed ((juce::int64) numBytes), std::move (step))
            .parse();
    }

    ReadResult readFile (const juce::File& file, int panelTrack, const ReadProgress& progress)
    {
        juce::MemoryBlock bytes;

        // Any refusal here gives the not-readable message with no tracks.
        if (! RegularFile::readAtMost (file, maxFileBytes, bytes))
        {
            ReadResult failed;
            failed.error = notReadableText;
            return failed;
        }

        // A single map goes into panelTrack, while any other file is parsed with -1 so that each
        // record's track byte chooses its track.
        return readCompressed (bytes.getData(), bytes.getSize(), isSingleMap (file) ? panelTrack : -1, progress);
    }

    void resolvePathsFrom (const juce::File& dataFolder, ReadResult& map)
    {
        // A default File means there is no folder to resolve against, and paths stay as stored.
        if (dataFolder == juce::File())
            return;

        for (auto& track : map.tracks)
            for (auto& sound : track.sounds)
            {
                // Empty and absolute paths are left as stored.
                if (sound->path.isEmpty() || juce::File::isAbsolutePath (sound->path))
                    continue;

                const auto file = dataFolder.getChildFile (sound->path);

                // A relative path is rewritten only when it stays inside dataFolder and names an
                // existing file; one that leads outside the folder or names a missing file keeps
                // its stored text.
                if (file.isAChildOf (dataFolder) && file.existsAsFile())
                    sound->path = file.getFullPathName();
            }
    }
} // namespace SoundMapFile

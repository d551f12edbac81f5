#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

/**
    Builds sound map data byte by byte from the layout's tables, independently of the program's writer: every
    field can be given a value the writer would never write (bad counts, a missing end marker, a track byte of
    200), so the reader's checks can be shown one at a time.
*/
namespace SoundMapBuilder
{
    struct SoundRecord
    {
        juce::String path { "/sounds/kick.wav" };
        float sampleRate = 44100.0f, pan = 0.0f, volume = 1.0f, velocityLow = 0.0f, velocityHigh = 1.0f;
        int containerIndex = 0;
        bool looped = false;
        float loopDecay = 0.001f;
        int channelByte = 0;                      // written as it stands (signed byte)
        juce::int64 frames = 0;                   // written as it stands
        std::vector<std::vector<float>> channels; // the sample data written after the frame count

        /** A record whose channel and frame counts match its samples. */
        static SoundRecord withSamples (std::vector<std::vector<float>> samples)
        {
            SoundRecord record;
            record.channelByte = (int) samples.size();
            record.frames = samples.empty() ? 0 : (juce::int64) samples.front().size();
            record.channels = std::move (samples);
            return record;
        }
    };

    /** A track record's count that is the number of its sounds. */
    constexpr int countOfSounds = std::numeric_limits<int>::min();

    struct TrackRecord
    {
        int trackByte = 0;
        int playStyle = 0;
        int count = countOfSounds; // written as it stands otherwise
        std::vector<SoundRecord> sounds;
    };

    struct Map
    {
        int version = 2;
        std::vector<TrackRecord> tracks;
        bool endMarker = true;
    };

    class ByteWriter
    {
    public:
        void byte (int value) { bytes.push_back ((uint8_t) value); }

        void int32 (int value)
        {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back ((uint8_t) ((uint32_t) value >> shift));
        }

        void int64 (juce::int64 value)
        {
            for (int shift = 0; shift < 64; shift += 8)
                bytes.push_back ((uint8_t) ((uint64_t) value >> shift));
        }

        void float32 (float value)
        {
            uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            int32 ((int) bits);
        }

        void text (const char* utf8)
        {
            bytes.insert (bytes.end(), utf8, utf8 + std::strlen (utf8));
            bytes.push_back (0);
        }

        juce::MemoryBlock block() const { return { bytes.data(), bytes.size() }; }

        std::vector<uint8_t> bytes;
    };

    inline void writeSound (ByteWriter& w, const SoundRecord& sound, int version)
    {
        w.text (sound.path.toRawUTF8());

        for (float value : { sound.sampleRate, sound.pan, sound.volume, sound.velocityLow, sound.velocityHigh })
            w.float32 (value);

        w.int32 (sound.containerIndex);

        if (version >= 2)
        {
            w.byte (sound.looped ? 1 : 0);
            w.float32 (sound.loopDecay);
        }

        w.byte (sound.channelByte);
        w.int64 (sound.frames);

        for (auto& channel : sound.channels)
            for (float sample : channel)
                w.float32 (sample);
    }

    /** The decompressed bytes of a map. */
    inline juce::MemoryBlock data (const Map& map)
    {
        ByteWriter w;
        w.text ("Pelox KVT0 Sound Map");
        w.byte (map.version);

        for (auto& track : map.tracks)
        {
            w.byte (track.trackByte);
            w.int32 (track.playStyle);
            w.int32 (track.count == countOfSounds ? (int) track.sounds.size() : track.count);

            for (auto& sound : track.sounds)
                writeSound (w, sound, map.version);
        }

        if (map.endMarker)
            w.byte (99);

        return w.block();
    }

    /** Bytes compressed as one zlib stream. */
    inline juce::MemoryBlock compress (const juce::MemoryBlock& raw)
    {
        juce::MemoryBlock compressed;
        {
            juce::MemoryOutputStream out (compressed, false);
            juce::GZIPCompressorOutputStream zlib (out);
            zlib.write (raw.getData(), raw.getSize());
        }
        return compressed;
    }

    /** A zlib map file of one track whose sounds (one channel each) claim these frame counts and hold them all as
        zeros, then tail (an end marker, or anything else). The zeros go through the compressor a block at a time:
        deflate makes about a thousand bytes of zeros of one byte of file, so the file is far smaller than what it
        unpacks to. */
    inline juce::MemoryBlock compressedSilence (const std::vector<juce::int64>& frames, const juce::MemoryBlock& tail)
    {
        constexpr size_t blockBytes = 1 << 20;
        const std::vector<char> zeros (blockBytes, 0);
        juce::MemoryBlock compressed;
        {
            juce::MemoryOutputStream out (compressed, false);
            juce::GZIPCompressorOutputStream zlib (out);
            ByteWriter head;
            head.text ("Pelox KVT0 Sound Map");
            head.byte (2);
            head.byte (0);
            head.int32 (0);
            head.int32 ((int) frames.size());
            zlib.write (head.bytes.data(), head.bytes.size());

            for (auto numFrames : frames)
            {
                SoundRecord record;
                record.channelByte = 1;
                record.frames = numFrames;
                ByteWriter sound;
                writeSound (sound, record, 2);
                zlib.write (sound.bytes.data(), sound.bytes.size());

                for (auto left = (size_t) numFrames * sizeof (float); left > 0; left -= std::min (left, blockBytes))
                    zlib.write (zeros.data(), std::min (left, blockBytes));
            }

            zlib.write (tail.getData(), tail.getSize());
        }
        return compressed;
    }

    inline juce::MemoryBlock decompress (const juce::MemoryBlock& compressed)
    {
        juce::MemoryInputStream in (compressed, false);
        juce::GZIPDecompressorInputStream zlib (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryBlock raw;
        zlib.readIntoMemoryBlock (raw);
        return raw;
    }
} // namespace SoundMapBuilder

#pragma once

// Builds sound container files byte by byte for tests and fuzzing seeds. The program itself only reads them.

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace ContainerBuilder
{
    /** One record as it goes into a file. The counts are written as given, so tests can make them lie. */
    struct Record
    {
        juce::uint8 channelByte = 1;
        juce::int64 frameCount = 0;
        bool isFlac = false;
        bool isFloat = false;       // "<?PeloxBIN" frames records: 'S' (float32) or 's' (int16)
        bool compressFrames = true; // "<?PeloxBIN" frames records: stored as a zlib stream or as raw bytes
        juce::MemoryBlock payload;  // the FLAC stream, or the interleaved frame bytes
        std::optional<juce::int64> flacSizeField; // a FLAC size to write instead of the payload's
    };

    inline void writeInt64 (juce::MemoryOutputStream& out, juce::int64 value)
    {
        out.writeInt64 (value);
    }

    inline juce::MemoryBlock zlib (const void* data, size_t size)
    {
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream zipper (compressed, 9);
            zipper.write (data, size);
        }
        return compressed.getMemoryBlock();
    }

    inline juce::MemoryBlock zlib (const juce::MemoryBlock& block)
    {
        return zlib (block.getData(), block.getSize());
    }

    /** Frames stored as the reader expects them: channel 0, then channel 1 only for more than one channel. */
    inline Record int16Record (int numChannels, const std::vector<std::vector<juce::int16>>& channels)
    {
        Record record;
        record.channelByte = (juce::uint8) numChannels;
        record.frameCount = channels.empty() ? 0 : (juce::int64) channels[0].size();
        juce::MemoryOutputStream out (record.payload, false);

        for (size_t frame = 0; frame < (size_t) record.frameCount; ++frame)
            for (size_t channel = 0; channel < juce::jmin ((size_t) 2, channels.size()); ++channel)
                out.writeShort (channels[channel][frame]);

        out.flush();
        return record;
    }

    inline Record float32Record (int numChannels, const std::vector<std::vector<float>>& channels)
    {
        Record record;
        record.channelByte = (juce::uint8) numChannels;
        record.isFloat = true;
        record.frameCount = channels.empty() ? 0 : (juce::int64) channels[0].size();
        juce::MemoryOutputStream out (record.payload, false);

        for (size_t frame = 0; frame < (size_t) record.frameCount; ++frame)
            for (size_t channel = 0; channel < juce::jmin ((size_t) 2, channels.size()); ++channel)
                out.writeFloat (channels[channel][frame]);

        out.flush();
        return record;
    }

    /** A complete FLAC stream of the given samples, 16 bits. */
    inline juce::MemoryBlock flacStream (const juce::AudioBuffer<float>& samples, double rate)
    {
        juce::MemoryBlock block;
        juce::FlacAudioFormat flac;
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (stream, rate, (unsigned int) samples.getNumChannels(), 16, {}, 0));

        if (writer == nullptr)
        {
            delete stream;
            return {};
        }

        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        writer.reset();
        return block;
    }

    inline Record flacRecord (const juce::AudioBuffer<float>& samples, double rate)
    {
        Record record;
        record.channelByte = (juce::uint8) samples.getNumChannels();
        record.frameCount = samples.getNumSamples();
        record.isFlac = true;
        record.payload = flacStream (samples, rate);
        return record;
    }

    /** channels, frames, reserved 5 + 8 + 8 + 4 bytes, storage byte. */
    inline void writeRecordHead (juce::MemoryOutputStream& out, const Record& record)
    {
        out.writeByte ((char) record.channelByte);
        writeInt64 (out, record.frameCount);
        out.writeRepeatedByte (0, 5 + 8 + 8 + 4);
        out.writeByte (record.isFlac ? 'F' : 'P');
    }

    inline void writeFlacBody (juce::MemoryOutputStream& out, const Record& record)
    {
        writeInt64 (out, record.flacSizeField.value_or ((juce::int64) record.payload.getSize()));
        out.write (record.payload.getData(), record.payload.getSize());
    }

    inline juce::MemoryBlock bin (const std::vector<Record>& records, const char* magic = "<?PeloxBIN")
    {
        juce::MemoryOutputStream out;
        out.write (magic, 10);

        for (auto& record : records)
        {
            out.writeByte (record.isFloat ? 'S' : 's');
            writeRecordHead (out, record);

            if (record.isFlac)
                writeFlacBody (out, record);
            else if (record.compressFrames)
                out << zlib (record.payload);
            else
                out << record.payload;
        }

        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock soundStream (const std::vector<Record>& records, const char* magic = "<!PeloxSound")
    {
        juce::MemoryOutputStream plain;

        for (auto& record : records)
        {
            writeRecordHead (plain, record);

            if (record.isFlac)
                writeFlacBody (plain, record);
            else
                plain << record.payload;
        }

        juce::MemoryOutputStream out;
        out.write (magic, strlen (magic) + 1);
        out << zlib (plain.getMemoryBlock());
        return out.getMemoryBlock();
    }

    /** Offset of the frame stream: the header and one block of the reader's decompressor. */
    constexpr int pzipFramesOffset = 12 + 32768;

    /** The head stream, padded to one decompressor block, then the int16 frames as a second zlib stream.
        withFrames false leaves the file ending inside the first block. */
    inline juce::MemoryBlock pzip (const Record& record, bool withFrames = true)
    {
        juce::MemoryOutputStream head;
        head.writeByte ((char) record.channelByte);
        writeInt64 (head, record.frameCount);
        head.writeRepeatedByte (0, 8 + 8 + 4);

        juce::MemoryOutputStream out;
        out.write ("<!PeloxPZip", 12);
        out << zlib (head.getMemoryBlock());

        if (withFrames)
        {
            out.writeRepeatedByte (0, (size_t) (pzipFramesOffset - (int) out.getDataSize()));
            out << zlib (record.payload);
        }

        return out.getMemoryBlock();
    }
} // namespace ContainerBuilder

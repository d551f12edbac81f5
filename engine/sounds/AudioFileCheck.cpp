// The checks an audio file passes before the loader sizes anything from it. [message thread]

#include "engine/sounds/AudioFileCheck.h"

#include "engine/platform/RegularFile.h"
#include "engine/sounds/SoundLimits.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cmath>

namespace
{
    using Refusal = AudioFileCheck::Refusal;

    constexpr int bitsPerByte = 8;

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

    // The most frames one byte of an MP3 file can give: the framework's MP3 reader counts 1152 frames for every
    // MPEG frame, and the smallest MPEG frame (Layer III at 8 kbit/s and 24 kHz) is 24 bytes.
    constexpr juce::int64 mp3FramesPerByte = 1152 / 24;

    // Decoders are fed at most this many bytes at a time; an Ogg stream's gaps are passed over at most this
    // many times before the count ends.
    constexpr int largestRead = 1 << 16;
    constexpr int mostOggHoles = 64;

    const juce::String corruptTitle { "Corrupt file Audio" };
    const juce::String unsupportedTitle { "Audio File Not Supported" };

    bool isAllowedWavBitDepth (int bits) noexcept
    {
        return std::find (std::begin (SoundLimits::wavBitDepths), std::end (SoundLimits::wavBitDepths), bits) !=
               std::end (SoundLimits::wavBitDepths);
    }

    /** The refusal of a channel count and rate, or none. */
    Refusal checkChannelsAndRate (juce::int64 numChannels, double rate)
    {
        if (numChannels < 1 || ! std::isfinite (rate) || rate <= 0.0)
            return Refusal::corrupt();

        if (numChannels > SoundLimits::maxAudioFileChannels)
            return { Refusal::Kind::tooManyChannels, (double) numChannels, (double) SoundLimits::maxAudioFileChannels };

        if (rate > SoundLimits::maxSampleRate)
            return { Refusal::Kind::unsupportedRate, rate, SoundLimits::maxSampleRate };

        return {};
    }

    /** The most frames SoundLimits::allows for this shape (channels and rate already in range). */
    juce::int64 longestFrames (juce::int64 numChannels, double rate)
    {
        const auto bySeconds = (juce::int64) std::floor (SoundLimits::maxSeconds * rate);
        return juce::jmin (SoundLimits::maxFrames, bySeconds,
                           SoundLimits::maxSamples / juce::jmax<juce::int64> (1, numChannels));
    }

    /** A fmt chunk the framework's WAV reader may be given: a channel count and rate in range, a bit depth it
        converts, and (extensible format) a channel mask that names only defined speaker positions. The reader
        builds its channel layout from the mask inside its constructor and derives a bit depth above 64 by
        dividing by the rate, so these are checked before it is made. Leaves the stream anywhere. */
    Refusal checkWavFormatChunk (juce::InputStream& in, juce::uint32 chunkLength)
    {
        const auto formatTag = (juce::uint16) in.readShort();

        if (formatTag >= firstOggVorbisFormatTag && formatTag <= lastOggVorbisFormatTag)
            return {}; // decoded by the Ogg Vorbis reader, whose report is checked like any other

        const auto numChannels = (int) (juce::uint16) in.readShort();
        const auto rate = (juce::uint32) in.readInt();
        in.skipNextBytes (6); // bytes per second and block alignment
        const auto bits = (int) (juce::uint16) in.readShort();

        if (const auto refusal = checkChannelsAndRate (numChannels, (double) rate))
            return refusal;

        if (! isAllowedWavBitDepth (bits))
            return Refusal::corrupt();

        if (formatTag == extensibleFormatTag && chunkLength >= minExtensibleLength)
        {
            in.skipNextBytes (extensibleMaskSkip);
            const auto channelMask = (juce::uint32) in.readInt();
            return (channelMask & ~SoundLimits::wavSpeakerPositionsMask) == 0 ? Refusal() : Refusal::corrupt();
        }

        const bool knownTag =
            formatTag == pcmFormatTag || formatTag == floatFormatTag || formatTag == extensibleFormatTag;
        return knownTag ? Refusal() : Refusal::corrupt();
    }

    /**
        A refusal when the file is a WAV (RIFF or RF64) file that the framework's WAV reader must not be given: a
        fmt chunk that checkWavFormatChunk refuses, a 64-bit data size beyond the file, or a metadata chunk that
        the reader allocates its declared size for (bext, smpl, inst, cue) claiming more bytes than the file has.
        The chunks are walked exactly as that reader walks them, so every fmt chunk it would act on is seen here.
        None for any other file: its reader's report is checked once it is made.
    */
    Refusal checkWavHeader (juce::InputStream& in)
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
            return {};

        const auto startOfRiffChunk = in.getPosition();

        if ((juce::uint32) in.readInt() != chunkName ("WAVE"))
            return {};

        if (isRF64 && (juce::uint32) in.readInt() == chunkName ("ds64"))
        {
            const auto length = (juce::uint32) in.readInt();

            if (length < minDs64Length)
                return {};

            const auto chunkEnd = in.getPosition() + length + (length & 1);
            end = (juce::uint64) in.readInt64() + (juce::uint64) startOfRiffChunk;
            rf64DataLength = in.readInt64();

            if (rf64DataLength > totalLength)
                return Refusal::corrupt();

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
                if (const auto refusal = checkWavFormatChunk (in, length))
                    return refusal;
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
                    return Refusal::corrupt();
            }
            else if (type != chunkName ("axml") && type != chunkName ("iXML") && type != chunkName ("LIST") &&
                     type != chunkName ("acid") && type != chunkName ("Trkn") && chunkEnd <= start)
            {
                break; // the reader stops at an empty chunk of a type it does not know
            }

            in.setPosition (chunkEnd);
        }

        return {};
    }

    bool isFormat (const juce::AudioFormatReader& reader, const juce::AudioFormat& format)
    {
        return reader.getFormatName() == format.getFormatName();
    }

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        return isFormat (reader, juce::WavAudioFormat()) || isFormat (reader, juce::AiffAudioFormat());
    }

    bool isAllowedBitDepth (const juce::AudioFormatReader& reader)
    {
        const auto bits = (int) reader.bitsPerSample;

        if (isUncompressed (reader))
            return isAllowedWavBitDepth (bits);

        if (isFormat (reader, juce::FlacAudioFormat()))
            return bits >= SoundLimits::minFlacBits && bits <= SoundLimits::maxFlacBits;

        if (isFormat (reader, juce::OggVorbisAudioFormat()))
            return bits == SoundLimits::oggVorbisBits;

        if (isFormat (reader, juce::MP3AudioFormat()))
            return bits == SoundLimits::mp3Bits;

        return bits > 0 && bits <= SoundLimits::maxFlacBits;
    }

    /** The frames of an Ogg Vorbis stream, counted by decoding it, up to atMost: the length its reader reports
        comes from the granule position of the last page, which any page may claim. */
    juce::int64 countOggVorbisFrames (juce::InputStream& in, juce::int64 atMost)
    {
        if (atMost <= 0)
            return 0;

        // Seekable, as the framework's reader opens it, so the stream's end is trimmed alike.
        ov_callbacks callbacks {};

        callbacks.read_func = [] (void* buffer, size_t size, size_t count, void* source) -> size_t
        {
            if (size == 0)
                return 0;

            const auto wanted = juce::jmin (size * count, (size_t) largestRead);
            const int got = static_cast<juce::InputStream*> (source)->read (buffer, (int) wanted);
            return got > 0 ? (size_t) got / size : 0;
        };

        callbacks.seek_func = [] (void* source, ogg_int64_t offset, int whence) -> int
        {
            auto& input = *static_cast<juce::InputStream*> (source);

            if (whence == SEEK_CUR)
                offset += input.getPosition();
            else if (whence == SEEK_END)
                offset += input.getTotalLength();

            return input.setPosition (offset) ? 0 : -1;
        };

        callbacks.close_func = [] (void*) -> int { return 0; };
        callbacks.tell_func = [] (void* source) -> long
        { return (long) static_cast<juce::InputStream*> (source)->getPosition(); };

        OggVorbis_File file;

        if (ov_open_callbacks (&in, &file, nullptr, 0, callbacks) != 0)
            return 0;

        juce::int64 frames = 0;
        int holes = 0;
        int bitstream = 0;

        while (frames < atMost)
        {
            float** decoded = nullptr;
            const auto wanted = (int) juce::jmin<juce::int64> (largestRead, atMost - frames);
            const long got = ov_read_float (&file, &decoded, wanted, &bitstream);

            if (got == OV_HOLE && ++holes <= mostOggHoles)
                continue;

            if (got <= 0)
                break;

            frames += got;
        }

        ov_clear (&file);
        return juce::jmin (frames, atMost);
    }

    /**
        The refusal of what a reader says about a file, or none. Channels, rate and bit depth must be ones the
        format has and a sound may have; the WAV and AIFF readers take the frame count from a header and read
        whatever the file holds there, so it must fit in the bytes the file has. The length is then what the
        file's data can fill, which must not be longer than a sound may be; the reader is left reporting it.
    */
    Refusal checkReader (juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto numChannels = (juce::int64) reader.numChannels;

        if (const auto refusal = checkChannelsAndRate (numChannels, reader.sampleRate))
            return refusal;

        if (! isAllowedBitDepth (reader) || reader.lengthInSamples < 0)
            return Refusal::corrupt();

        if (isUncompressed (reader))
        {
            const auto bytesPerFrame = numChannels * (juce::int64) reader.bitsPerSample / bitsPerByte;

            if (reader.lengthInSamples > file.getSize() / bytesPerFrame)
                return Refusal::corrupt();
        }

        // One frame past the longest sound is enough to tell that the file is too long.
        const auto longest = longestFrames (numChannels, reader.sampleRate);
        const auto claimed = reader.lengthInSamples;
        const auto frames = AudioFileCheck::framesTheDataCanFill (reader, file, longest + 1);

        if (frames > longest)
            return AudioFileCheck::checkShape (numChannels, claimed, reader.sampleRate);

        reader.lengthInSamples = frames;
        return {};
    }
} // namespace

//==============================================================================
juce::String AudioFileCheck::Refusal::title() const
{
    switch (kind)
    {
        case Kind::none: break;
        case Kind::corrupt: return corruptTitle;
        case Kind::tooManyChannels:
        case Kind::unsupportedRate:
        case Kind::tooLong: return unsupportedTitle;
    }

    return {};
}

juce::String AudioFileCheck::Refusal::reason() const
{
    switch (kind)
    {
        case Kind::none: break;
        case Kind::corrupt: return "The audio file loaded is corrupted.";
        case Kind::tooManyChannels:
            return "The audio file has " + juce::String ((juce::int64) value) + " channels; a sound has at most " +
                   juce::String ((juce::int64) limit) + ".";
        case Kind::unsupportedRate:
            return "The audio file's sample rate is " + juce::String ((juce::int64) value) +
                   " Hz; the highest a sound may have is " + juce::String ((juce::int64) limit) + " Hz.";
        case Kind::tooLong:
            // Rounded apart, so the length never reads as the limit.
            return "The audio file is too long: " + juce::String ((juce::int64) std::ceil (value)) +
                   " seconds; the longest sound is " + juce::String ((juce::int64) std::floor (limit)) + " seconds.";
    }

    return {};
}

AudioFileCheck::CheckedReader AudioFileCheck::open (juce::AudioFormatManager& formats, const juce::File& file)
{
    CheckedReader result;

    if (! RegularFile::isRegular (file))
        return result;

    {
        juce::FileInputStream header (file);

        if (! header.openedOk())
            return result;

        if ((result.refusal = checkWavHeader (header)))
            return result;
    }

    result.reader.reset (formats.createReaderFor (file));

    if (result.reader != nullptr)
        if ((result.refusal = checkReader (*result.reader, file)))
            result.reader.reset();

    return result;
}

juce::int64 AudioFileCheck::framesTheDataCanFill (juce::AudioFormatReader& reader, const juce::File& file,
                                                  juce::int64 atMost)
{
    const auto claimed = juce::jlimit<juce::int64> (0, juce::jmax<juce::int64> (0, atMost), reader.lengthInSamples);
    const auto fileSize = juce::jmax<juce::int64> (0, file.getSize());

    if (isFormat (reader, juce::FlacAudioFormat()))
    {
        juce::FileInputStream in (file);
        return in.openedOk() ? AudioFileCheck::countFlacFrames (in, claimed) : 0;
    }

    if (isFormat (reader, juce::OggVorbisAudioFormat()))
    {
        juce::FileInputStream in (file);
        return in.openedOk() ? countOggVorbisFrames (in, claimed) : 0;
    }

    // The product is tested by division: a file's size times a factor may not fit in 64 bits.
    if (isFormat (reader, juce::MP3AudioFormat()))
        return claimed / mp3FramesPerByte > fileSize ? fileSize * mp3FramesPerByte : claimed;

    // Uncompressed, and any other format as if it were.
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / bitsPerByte;
    return bytesPerFrame > 0 ? juce::jmin (claimed, fileSize / bytesPerFrame) : 0;
}

// Only a FLAC stream's own frames' headers say how many samples it holds; its stream info may claim any count.
juce::int64 AudioFileCheck::countFlacFrames (juce::InputStream& in, juce::int64 atMost)
{
    struct Count
    {
        Count (juce::InputStream& input, juce::int64 limit) : in (input), atMost (limit) {}

        juce::InputStream& in;
        juce::int64 atMost;
        juce::int64 frames = 0;
    };

    if (atMost <= 0)
        return 0;

    Count count (in, atMost);

    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                          void* data) -> FLAC__StreamDecoderReadStatus
    {
        auto& input = static_cast<Count*> (data)->in;
        const int got = *bytes > 0 ? input.read (buffer, (int) juce::jmin (*bytes, (size_t) largestRead)) : 0;
        *bytes = (size_t) juce::jmax (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                           void* data) -> FLAC__StreamDecoderWriteStatus
    {
        auto& counted = *static_cast<Count*> (data);
        counted.frames += frame->header.blocksize;
        return counted.frames >= counted.atMost ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                                : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };

    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return 0;

    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error,
                                          &count) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return juce::jmin (count.frames, atMost);
}

AudioFileCheck::Refusal AudioFileCheck::checkShape (juce::int64 numChannels, juce::int64 numFrames, double rate)
{
    if (const auto refusal = checkChannelsAndRate (numChannels, rate))
        return refusal;

    if (numFrames < 0)
        return Refusal::corrupt();

    if (SoundLimits::allows (numChannels, numFrames, rate))
        return {};

    return { Refusal::Kind::tooLong, (double) numFrames / rate, longestSeconds (numChannels, rate) };
}

double AudioFileCheck::longestSeconds (juce::int64 numChannels, double rate)
{
    return (double) longestFrames (numChannels, rate) / rate;
}

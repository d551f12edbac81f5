#pragma once

#include "engine/processor/EngineTypes.h"
#include "engine/sounds/SoundLimits.h"
#include "engine/sounds/TrackSound.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct SequencerTrack;

/**
    Sound map files: the sound lists of one track (a single map) or of all eight tracks (a multi map), every
    sound with its settings and its sample data, in one zlib stream.

    The reader takes the whole map before anything in the program changes: it returns either every track's new
    sounds, complete and validated, or a failure with its message. Every count, size and text length it finds is
    bounded, so a damaged or hostile file can neither run it forever nor make it hold more memory than a real map
    would need. [message thread; the reader also from any thread that owns its input]
*/
namespace SoundMapFile
{
    constexpr const char* singleMapExtension = ".PKVT1SoundMap";
    constexpr const char* multiMapExtension = ".PKVT1MultiSoundMap";

    /** Identification text at the start of the data, with its NUL; readers skip it whatever it holds. */
    constexpr const char* headerText = "Pelox KVT0 Sound Map";
    constexpr int headerBytes = 21;

    constexpr int currentVersion = 2;
    constexpr int firstVersionWithLoops = 2; // sound records carry looped and loopDecay
    constexpr int endMarker = 99;            // in place of a track byte

    /** Longest sound path taken, in bytes without its NUL. */
    constexpr int maxPathBytes = 65535;

    /** Sample data of all sounds of one map together: twice the longest single sound. */
    constexpr juce::int64 maxTotalSamples = 2 * SoundLimits::maxSamples;
    constexpr juce::int64 maxTotalSampleBytes = maxTotalSamples * (juce::int64) sizeof (float);

    /** Bytes of everything but the sample data (headers, settings, paths): far above eight full tracks of sounds
        with long paths. Bounds how many track and sound records a stream can make the reader walk through. */
    constexpr juce::int64 maxOtherBytes = 64 * 1024 * 1024;

    /** The most a map's data may be: its sample data and everything else. */
    constexpr juce::int64 maxUnpackedBytes = maxTotalSampleBytes + maxOtherBytes;

    /** Largest compressed file read: deflate never grows data by more than a small fraction. */
    constexpr juce::int64 maxFileBytes = maxTotalSampleBytes + 2 * maxOtherBytes;

    /** How far a zlib file may unpack, by the file's size. Deflate makes up to about a thousand bytes of one byte
        of file, but only of data that repeats, such as digital silence: real sounds unpack to one or two bytes a
        byte of file, and a kit whose sounds are nine tenths silence to about eleven. A file may unpack to
        maxUnpackRatio bytes a byte of file (room for a kit of less than one percent sound), and any file to
        minUnpackedBytesAllowed, so a small map of long silences reads whatever its size. A sound that claims
        more, or a record that would pass it, is refused before it is read: a small file costs little time and
        memory, whatever it claims. */
    constexpr juce::int64 maxUnpackRatio = 128;
    constexpr juce::int64 minUnpackedBytesAllowed = 32 * 1024 * 1024;

    /** The bytes a zlib map file of fileBytes bytes may unpack to: maxUnpackRatio a byte of file, at least
        minUnpackedBytesAllowed, at most maxUnpackedBytes. */
    juce::int64 unpackedBytesAllowed (juce::int64 fileBytes);

    /** Bounds of the settings a sound map sets; values outside them are limited to them. */
    constexpr float maxVolume = 4.0f;
    constexpr int maxContainerIndex = 998;

    /** The sounds a map gives one track. */
    struct TrackContents
    {
        bool present = false; // the map holds a record of this track (its play style then applies)
        int playStyle = 0;
        std::vector<std::unique_ptr<TrackSound>> sounds; // new sounds, their data in the loading buffer
    };

    /** What a read gives: every track's contents, or an error message and nothing, or nothing after a read
        its progress stopped. */
    struct ReadResult
    {
        bool succeeded() const noexcept { return error.isEmpty() && ! stopped; }

        juce::String error;
        bool stopped = false;
        std::array<TrackContents, EngineLimits::numTracks> tracks;
    };

    /** Told of a read's progress at every sound and every block of its data: the share of the file read (0 to 1)
        and the sound at hand ("Track 3: kick.wav"). Returns false to stop. [the reading thread] */
    using ReadProgress = std::function<bool (double fractionRead, const juce::String& currentSound)>;

    /** True when the file's extension is exactly the single-map extension (letter case counts). */
    bool isSingleMap (const juce::File& file);

    /** What a map stores of tracks firstTrack..lastTrack (ascending): every sound's settings and its active
        sample data. Taken in two steps: the settings and where each sound's data lies (takeSettings, cheap), then
        a copy of the data owned by the snapshot (copySamples), so that a thread of its own can write it while
        sounds are replaced and played. */
    struct Snapshot
    {
        struct Sound
        {
            juce::String path;
            float sampleRate = 0.0f, pan = 0.0f, volume = 0.0f, velocityLow = 0.0f, velocityHigh = 0.0f;
            int containerIndex = 0;
            bool looped = false;
            float loopDecay = 0.0f;
            juce::AudioBuffer<float> samples;
            const juce::AudioBuffer<float>* source = nullptr; // the sound's own data, until copied into samples
            std::shared_ptr<const SoundData> given;            // holds source alive when it is the data given

            /** The data the map stores: the sound's own until it is copied. */
            const juce::AudioBuffer<float>& data() const noexcept { return source != nullptr ? *source : samples; }
        };

        struct Track
        {
            int index = 0;
            int playStyle = 0;
            std::vector<Sound> sounds;
        };

        std::vector<Track> tracks;

        /** Bytes of the layout the map unpacks to: what a write's progress counts. */
        juce::int64 dataBytes() const;
    };

    /** Told of a copy's or a write's progress: the bytes of the layout done and the sound at hand
        ("Track 3: kick.wav"). Returns false to stop. [the copying or writing thread] */
    using Progress = std::function<bool (juce::int64 bytesDone, const juce::String& currentSound)>;

    /** Takes every sound's settings of tracks firstTrack..lastTrack and where its active data lies, copying no
        sample data. [message thread, no sound request pending: the audio thread changes no list or buffer
        until another request is made] */
    Snapshot takeSettings (const SequencerTrack* tracks, int firstTrack, int lastTrack);

    /** Copies the data of every sound of a snapshot from takeSettings into the snapshot, telling progress after
        each sound. Until it returns, no sound's list or data may change (PeloxKvt1AudioProcessor::holdSoundData
        and a modal window). False when progress asked to stop. [any thread] */
    bool copySamples (Snapshot& snapshot, const Progress& progress = {});

    /** takeSettings and copySamples at once. [message thread, no sound request pending] */
    Snapshot takeSnapshot (const SequencerTrack* tracks, int firstTrack, int lastTrack);

    /** Writes the decompressed layout of a snapshot, telling progress after every block of data. False when a write
       failed, a sound cannot be stored (more than 127 channels) or progress asked to stop. */
    bool writeData (juce::OutputStream& out, const Snapshot& snapshot, const Progress& progress = {});

    /** Writes the decompressed layout of tracks firstTrack..lastTrack (ascending), each sound's active buffer.
        False when a write failed or a sound cannot be stored (more than 127 channels). The audio thread must not
        change these tracks' lists or buffers meanwhile (no sound request pending). */
    bool writeData (juce::OutputStream& out, const SequencerTrack* tracks, int firstTrack, int lastTrack);

    /** The same through a zlib compressor (zlib header) into out; false when a write failed or progress asked to
        stop. */
    bool writeCompressed (juce::OutputStream& out, const Snapshot& snapshot, const Progress& progress = {});
    bool writeCompressed (juce::OutputStream& out, const SequencerTrack* tracks, int firstTrack, int lastTrack);

    /** How a file write ended: written, stopped by progress (the target untouched), or failed with a title and
        the reason. */
    struct WriteOutcome
    {
        enum class Kind
        {
            written,
            cancelled,
            failed
        };

        Kind kind = Kind::written;
        juce::String title;  // "Error Creating File!" or "Error Writing File!"
        juce::String reason; // what the system or the writer said
    };

    /** Writes a map file through a temporary file beside it that replaces the target only when everything was
        written; after a failure or a stop the temporary file is removed and the target is as it was. */
    WriteOutcome writeFile (const juce::File& file, const Snapshot& snapshot, const Progress& progress = {});

    /** writeFile of a snapshot of the tracks. Returns the error title, or an empty string on success. */
    juce::String writeFile (const juce::File& file, const SequencerTrack* tracks, int firstTrack, int lastTrack);

    /** Reads decompressed map data. A trackOverride of 0..7 puts every track record into that track whatever
        its track byte holds (a single map loaded into the panel's track; only the end marker ends the records);
        -1 keeps the stored tracks, which must be 0..7. */
    ReadResult readData (juce::InputStream& data, int trackOverride);

    /** Reads a whole zlib map held in memory, which may unpack to unpackedBytesAllowed (numBytes). */
    ReadResult readCompressed (const void* bytes, size_t numBytes, int trackOverride,
                               const ReadProgress& progress = {});

    /** Reads a map file (a regular file only). A single map (isSingleMap) goes into panelTrack; any other file
        keeps its stored tracks. */
    ReadResult readFile (const juce::File& file, int panelTrack, const ReadProgress& progress = {});

    /** A stored path that is relative and names a file inside dataFolder becomes that file's full path (the
        bundled kit's map names its sounds from the data folder, wherever that lies), so a session saved after
        the import loads those sounds from their files again. Every other path stays as stored. */
    void resolvePathsFrom (const juce::File& dataFolder, ReadResult& map);
} // namespace SoundMapFile

#pragma once

#include "engine/sounds/SoundLoadReport.h"
#include "engine/sounds/TrackSound.h"

#include <juce_core/juce_core.h>

/**
    Reads one record of a ".peloxsound" container into a sound's inactive buffer.

    Three layouts exist, told apart by the first bytes: "<?PeloxBIN" (records stored as FLAC streams or as
    sample frames), "<!PeloxPZip" (one compressed sound) and "<!PeloxSound" (one zlib stream of records). Every
    count a file gives is checked before it is used; a file that fails leaves the target exactly as it was.
    The reader only writes the target's inactive buffer, its path and (FLAC records) its sample rate; the caller
    requests its swap, and only when samplesLoaded says so. A file that fails goes to the report, named.
    [message thread]
*/
class SoundContainerReader
{
public:
    struct Result
    {
        bool recognised = false;    // the layout was recognised and no record was corrupt
        bool samplesLoaded = false; // the inactive buffer now holds at least one frame of the selected record
    };

    SoundContainerReader (const juce::File& containerFile, TrackSound& target, SoundLoadReport& report);

    /** Loads record containerIndex (counted from 0), with the fall-backs each layout has. */
    Result read (int containerIndex);

    static constexpr const char* binMagic = "<?PeloxBIN";
    static constexpr const char* pzipMagic = "<!PeloxPZip";
    static constexpr const char* soundMagic = "<!PeloxSound";

    /** Bytes of a record head after the BIN layout's type byte: channels, frames, reserved fields, storage. */
    static constexpr int recordHeadSize = 1 + 8 + 5 + 8 + 8 + 4 + 1;

    /** Bytes of the PZip layout's head stream: channels, frames and three reserved fields. */
    static constexpr int pzipHeadSize = 1 + 8 + 8 + 8 + 4;

private:
    struct RecordHead
    {
        int numChannels = 0;
        juce::int64 numFrames = 0;
        bool isFlac = false;
    };

    enum class Outcome
    {
        loaded, // the target holds the record
        passed, // not the selected record, or a FLAC record the decoder rejected
        corrupt // a count that the file cannot hold: stop reading, load nothing
    };

    Result readBin (juce::InputStream& file, int containerIndex);
    Outcome readBinPass (juce::InputStream& file, int containerIndex);
    Result readPZip (juce::InputStream& file);
    Result readSoundStream (juce::InputStream& file, int containerIndex);

    static bool parseRecordHead (const juce::uint8* bytes, RecordHead& head);
    Outcome loadFlacRecord (const RecordHead& head, juce::MemoryBlock& flacData);
    Outcome loadFramesRecord (const RecordHead& head, juce::InputStream& frames, int bytesPerSample);

    Result corrupt();

    void reportFailure (const juce::String& title);

    juce::File file;
    TrackSound& target;
    SoundLoadReport& report;
    bool anySamples = false;
};
